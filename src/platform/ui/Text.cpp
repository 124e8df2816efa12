#include "platform/ui/Text.h"

namespace sd {

void Text::Describe(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("alignment", &Text::alignment);
  t.Field("bold", &Text::bold);
  t.Field("lineSpacing", &Text::lineSpacing);
}

std::vector<std::string> Text::Lines() const {
  std::vector<std::string> out(1);
  for (char ch : text) {
    if (ch == '\n')
      out.emplace_back();
    else if (ch != '\r')
      out.back() += ch;
  }
  return out;
}

}  // namespace sd
