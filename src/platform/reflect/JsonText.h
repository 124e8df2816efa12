#pragma once
// Reading JSON that comes from outside (content, input scripts, saves). Every
// failure, whatever its kind (a syntax error, a number too large for a
// double, nesting past the limit, a folder or a FIFO where a file should be,
// a file too large), becomes one LoadError naming the file, the JSON path
// and the reason with its line and column; callers print it and exit 2.
//
// The limits every loader keeps are here, in one place.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace sd {

using Json = nlohmann::json;

struct LoadLimits {
  // Generous against anything a level author writes; each stops an input
  // meant to exhaust the stack, the memory or the time of a load.
  static constexpr size_t kMaxFileBytes = 64u << 20;  // one JSON file
  static constexpr int kMaxJsonDepth = 128;           // arrays and objects inside each other
  static constexpr int kMaxObjectDepth = 64;          // a template's objects inside each other (includes too)
  static constexpr size_t kMaxObjects = 100000;       // objects one content folder's templates make
  static constexpr double kMaxMagnitude = 1e9;        // a number in a template, a scene or a script
};

// Parses `text` (comments allowed); `file` names it in messages.
Json ParseJsonText(std::string_view text, const std::string& file);

// The whole of a regular file of at most `maxBytes`. Throws LoadError naming
// `shown` when the file is missing, is not a regular file (a folder, a FIFO,
// a device: nothing is opened that could block), is too large or unreadable.
std::string ReadWholeFile(const std::filesystem::path& path, const std::string& shown,
                          size_t maxBytes = LoadLimits::kMaxFileBytes);

// A file's JSON: ReadWholeFile then ParseJsonText.
Json ReadJsonFile(const std::filesystem::path& path, const std::string& shown,
                  size_t maxBytes = LoadLimits::kMaxFileBytes);

// Empties a document from its leaves up. The library's own teardown moves
// every member of a container onto a stack of its own before freeing it;
// emptied first, each container it meets is empty and is simply freed. A
// document read here is at most kMaxJsonDepth deep, so the recursion is
// bounded. Afterwards `doc` is whatever it was with no members.
void ClearJsonFromLeaves(Json& doc);

// The library's message without its "[json.exception....] " prefix.
std::string JsonErrorText(const std::exception& e);

}  // namespace sd
