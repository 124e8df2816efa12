/*
 * Gives fuzz targets a per-process scratch folder with a copy of the content in it, one-time type
 * registration, and a way to stop on a broken rule. Folders and registration are function statics:
 * the first call does the work and later inputs reuse it.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/GameTypes.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/LogRouting.h"

namespace fuzz {
namespace fs = std::filesystem;

const fs::path& Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("stackdash-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    // Keep the temporary folder tidy when the fuzzer ends normally.
    std::atexit([] {
      std::error_code ec;
      // atexit takes a plain function pointer, so the lambda cannot capture d and builds the path
      // again. Fail ends in abort, which skips this and leaves the folder behind.
      fs::remove_all(fs::temp_directory_path() / ("stackdash-fuzz-" + std::to_string(::getpid())), ec);
    });
    return d;
  }();
  return dir;
}

const fs::path& ContentCopy() {
  static const fs::path dir = [] {
    const fs::path d = Scratch() / "content";
    // Without an overwrite option this copy throws on files that exist; Scratch has emptied the
    // folder first.
    fs::copy(fs::path(STACKDASH_SOURCE_DIR) / "content", d, fs::copy_options::recursive);
    fs::create_directories(d / "fuzz");
    return d;
  }();
  return dir;
}

void RegisterTypesOnce() {
  static const bool done = [] {
    game::RegisterGameTypes(sd::TypeRegistry::Get());
    // Loader warnings would drown the fuzzer's own output.
    sd::RouteLog({.toTrace = false, .infoToStdout = false, .problemsToStderr = false});
    return true;
  }();
  (void)done;
}

void WriteBytes(const fs::path& file, std::string_view data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace fuzz
