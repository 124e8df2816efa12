#pragma once
// Names and tags of scene objects. Every copy of a template carries the same
// few texts, so each distinct text is kept once for the whole process and an
// object holds only its number. Texts are never released: the set of names
// a game uses is small and fixed by its content.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sd {

using TextId = uint32_t;

namespace interned_detail {
// Every text by its number; the texts themselves never move.
inline std::vector<const std::string*> texts;
}  // namespace interned_detail

// The number of the one shared copy of `text`.
TextId InternId(std::string_view text);
// The shared copy of `text`; the reference stays valid for the process.
inline const std::string& InternedText(TextId id) { return *interned_detail::texts[id]; }
inline const std::string& Intern(std::string_view text) { return InternedText(InternId(text)); }

}  // namespace sd
