#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, checks the
# house style (clang-format, clang-tidy), then the benchmarks once in a quick
# smoke run; then the checked build (ASan + UBSan)
# runs the test suite and a few headless levels, and each fuzz target runs
# briefly (STACKDASH_FUZZ_SECONDS, default 30). Exits non-zero on any failure.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STACKDASH_BUILD_DIR:-$ROOT/build-release}"
export STACKDASH_BUILD_DIR="$BUILD_DIR"

"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"

(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)" --timeout 300)

# The house style: clang-format and clang-tidy, as a newcomer's editor sees them.
"$ROOT/scripts/check-style.sh"

# Smoke runs, briefly; the numbers are not judged here. The replay bench
# still fails on runs with one seed that play different games.
"$BUILD_DIR/stackdash-headless" bench --content "$ROOT/content" --seconds 5 --runs 2

if [ -x "$BUILD_DIR/stackdash_bench" ]; then
  "$BUILD_DIR/stackdash_bench" --benchmark_min_time=0.01
fi
# The desktop renderer's, drawn off-screen so no window opens.
if [ -x "$BUILD_DIR/stackdash_desktop_bench" ]; then
  SDL_VIDEODRIVER=offscreen "$BUILD_DIR/stackdash_desktop_bench" --benchmark_min_time=0.01
fi
# The checked build and the fuzz targets (these need clang).
"$ROOT/scripts/sanitize.sh"
if command -v clang++ >/dev/null 2>&1; then
  STACKDASH_FUZZ_REBUILD=0 "$ROOT/scripts/fuzz.sh" "${STACKDASH_FUZZ_SECONDS:-30}"
else
  echo "test: clang is not installed; the fuzz targets are skipped"
fi
echo "test: all green"
