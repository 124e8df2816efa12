#pragma once
// The command line, shared by the window and the headless executables.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/AppOptions.h"

namespace app {

// The longest run the command line asks for (--seconds, --quit-after, --frames).
inline constexpr double kMaxSeconds = 1e6;
inline constexpr int64_t kMaxFrames = 30'000'000;

// Fills `options` from argv and resolves its paths. Returns an exit status
// when the program should stop at once (help printed: 0; a usage error: 2).
std::optional<int> ParseCommandLine(int argc, const char* const* argv, AppOptions& options, std::ostream& out,
                                    std::ostream& err);

// A scene or template argument as a content-relative name. Accepts a path on
// disk inside the content folder or a name relative to it; refuses anything
// that leaves the folder (false, with `why`).
bool ToContentRelative(const std::filesystem::path& contentRoot, const std::string& arg, std::string& rel,
                       std::string& why);

// The content folder when --content is not given: content/ in the current
// directory, else the source tree's.
std::filesystem::path DefaultContentRoot();

}  // namespace app
