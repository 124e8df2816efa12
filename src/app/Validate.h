#pragma once
// `stackdash validate FILE...`: loads each scene or template without running
// it and prints "FILE: ok" or one line naming the file, the JSON path and the
// reason.

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace app {

// 0 when every file is sound, 2 otherwise. Never throws.
int RunValidate(const std::filesystem::path& contentRoot, const std::vector<std::filesystem::path>& files,
                std::ostream& out, std::ostream& err);

}  // namespace app
