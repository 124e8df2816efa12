/*
 * Picks the folder for saved files from the request or the environment and makes sure that it
 * exists.
 */
#include "platform/services/SaveFolder.h"

#include <cstdlib>

namespace sd {
namespace fs = std::filesystem;

fs::path ResolveSaveDir(const std::string& requested) {
  if (!requested.empty()) return fs::path(requested);
  // The base directory rules ignore relative values of these variables.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "stackdash";
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / "stackdash";
  return {};
}

bool EnsureFolder(const fs::path& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // What is at the path now decides the result, so a folder that already existed counts as success
  // and ec only supplies the message.
  if (fs::is_directory(dir)) return true;
  if (error) *error = ec ? ec.message() : "it is not a folder";
  return false;
}

}  // namespace sd
