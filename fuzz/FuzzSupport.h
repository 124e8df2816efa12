#pragma once
// What the fuzz targets share: a scratch folder of their own, a copy of the
// shipped content to load inputs beside, and the game's types registered.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzz {

// A folder for this process, made once and emptied of nothing: targets
// manage what they put in it.
const std::filesystem::path& Scratch();

// A copy of the shipped content/ inside Scratch() (made once), so inputs can
// include its templates and refer to its materials.
const std::filesystem::path& ContentCopy();

// Registers the game's component types once.
void RegisterTypesOnce();

// Writes `data` to `file`, replacing it.
void WriteBytes(const std::filesystem::path& file, std::string_view data);

// Stops the run with a message: the fuzzer records the input as a crash.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
