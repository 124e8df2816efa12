#pragma once
// Names and tags of scene objects. Every copy of a template carries the same
// few texts, so each distinct text is kept once for the whole process and an
// object holds only a pointer to it. Texts are never released: the set of
// names a game uses is small and fixed by its content.

#include <string>
#include <string_view>

namespace sd {

// The one shared copy of `text`; the reference stays valid for the process.
const std::string& Intern(std::string_view text);

}  // namespace sd
