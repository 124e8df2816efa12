#include "platform/scene/Interned.h"

#include <functional>
#include <unordered_set>

namespace sd {
namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

struct TextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

}  // namespace

const std::string& Intern(std::string_view text) {
  // Node-based: an element never moves once inserted.
  static std::unordered_set<std::string, TextHash, TextEq> texts;
  auto it = texts.find(text);
  if (it == texts.end()) it = texts.emplace(text).first;
  return *it;
}

}  // namespace sd
