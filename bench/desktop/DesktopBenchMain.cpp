// The renderer benchmarks' main: the app's component types are registered
// once, before any benchmark runs.
#include <benchmark/benchmark.h>

#include "app/GameTypes.h"
#include "platform/reflect/TypeRegistry.h"

int main(int argc, char** argv) {
  game::RegisterGameTypes(sd::TypeRegistry::Get());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
