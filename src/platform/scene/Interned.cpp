#include "platform/scene/Interned.h"

#include <functional>
#include <unordered_map>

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

TextId InternId(std::string_view text) {
  // Node-based: a key never moves once inserted, so its address can be listed.
  static std::unordered_map<std::string, TextId, TextHash, TextEq> ids;
  auto it = ids.find(text);
  if (it == ids.end()) {
    it = ids.emplace(std::string(text), static_cast<TextId>(interned_detail::texts.size())).first;
    interned_detail::texts.push_back(&it->first);
  }
  return it->second;
}

}  // namespace sd
