/*
 * Splits a label into lines, dropping '\r'. Empty text gives one empty line, and "a\n" gives two.
 */
#include "platform/ui/Text.h"

namespace sd {

void Text::Describe(TypeBuilder<Text>& t) { SD_FIELDS(t, text, fontSize, alignment, bold, lineSpacing); }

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
