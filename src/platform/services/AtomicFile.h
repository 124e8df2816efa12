#pragma once
// Whole-file replacement that a kill at any moment cannot tear: the new
// contents go to a temporary file beside the target, are flushed to disk,
// then renamed over the target in one step.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sd {

// Writes `contents` to `file` atomically. On failure the old file is left as
// it was, the temporary file is removed and `error` (when given) says why.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string* error = nullptr);

// The temporary file WriteFileAtomically uses for `file` in this process:
// "<file>.tmp.<pid>", so two processes saving into one folder never write,
// rename or remove each other's temporary files.
std::filesystem::path TemporaryFileFor(const std::filesystem::path& file);

// Removes temporary files of `file` left by writes that never reached their
// rename: those of processes that no longer run (and the old fixed
// "<file>.tmp"). A live process's file is left alone.
void RemoveStaleTemporaryFiles(const std::filesystem::path& file);

// Replaces the final rename (tests use it to stand for a kill or a full disk
// between writing and renaming). Empty: the real rename.
using RenameFunction = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;
void SetRenameFunctionForTesting(RenameFunction fn);

}  // namespace sd
