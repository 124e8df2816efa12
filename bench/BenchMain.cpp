// The benchmarks' main: the app's component types and the benchmarks' own are
// registered once, before any benchmark runs.
#include <benchmark/benchmark.h>

#include "app/GameTypes.h"
#include "platform/reflect/TypeRegistry.h"

void RegisterEngineBenchTypes(sd::TypeRegistry& r);  // EngineBench.cpp

int main(int argc, char** argv) {
  sd::TypeRegistry& r = sd::TypeRegistry::Get();
  game::RegisterGameTypes(r);
  RegisterEngineBenchTypes(r);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
