#pragma once
// A headless engine on the shipped content with the standard systems, as the
// level benchmarks start from.

#include <filesystem>
#include <memory>

#include "platform/Engine.h"

namespace sd::bench {

inline std::unique_ptr<Engine> MakeContentEngine() {
  EngineOptions eo;
  eo.contentRoot = std::filesystem::path(STACKDASH_SOURCE_DIR) / "content";
  eo.headless = true;
  auto e = std::make_unique<Engine>(eo);
  AddStandardSystems(*e);
  return e;
}

}  // namespace sd::bench
