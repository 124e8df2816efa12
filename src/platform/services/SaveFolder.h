#pragma once
// Where saved files live: --save-dir, else $XDG_DATA_HOME/stackdash, else
// ~/.local/share/stackdash.

#include <filesystem>
#include <string>

namespace sd {

// The save folder for a run; `requested` is the --save-dir value (may be
// empty). Empty when none can be found (no HOME): values stay in memory.
std::filesystem::path ResolveSaveDir(const std::string& requested);

// Creates the folder when missing. False (and `error` says why) when it
// cannot be made or is not a folder.
bool EnsureFolder(const std::filesystem::path& dir, std::string* error = nullptr);

}  // namespace sd
