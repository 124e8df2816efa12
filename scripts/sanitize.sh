#!/usr/bin/env bash
# The checked build: AddressSanitizer + UndefinedBehaviorSanitizer at -O1,
# tests and the headless executable only (no window, no benchmarks), in
# build-san/. Runs the whole test suite there, then a few headless levels on
# the shipped content. With clang the fuzz targets are built in the same
# folder (scripts/fuzz.sh runs them). Any finding stops with a non-zero exit.
#   scripts/sanitize.sh            build, test, play
#   scripts/sanitize.sh --build    build only
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SAN_DIR="${STACKDASH_SAN_DIR:-$ROOT/build-san}"

if command -v clang++ >/dev/null 2>&1; then
  compiler=(-DCMAKE_CXX_COMPILER=clang++ -DSTACKDASH_FUZZ=ON)
else
  echo "sanitize: clang is not installed; building with the default compiler and no fuzz targets"
  compiler=(-DSTACKDASH_FUZZ=OFF)
fi
cmake -S "$ROOT" -B "$SAN_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DSTACKDASH_SANITIZE=ON -DSTACKDASH_DESKTOP=OFF -DSTACKDASH_BENCH=OFF -DSTACKDASH_TESTS=ON "${compiler[@]}" >/dev/null
cmake --build "$SAN_DIR" -j"$(nproc)"
[ "${1:-}" = "--build" ] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$SAN_DIR" && ctest --output-on-failure -j"$(nproc)" --timeout 600)

# A few whole levels of the real game, each finished by its script.
save="$(mktemp -d)"
trap 'rm -rf "$save"' EXIT
for level in 0 1 2; do
  printf '{"currentLevel": %d, "realLevel": %d}\n' "$level" "$level" >"$save/prefs.json"
  "$SAN_DIR/stackdash-headless" --headless --content "$ROOT/content" --save-dir "$save" --seed 7 \
    --seconds 40 --input "$ROOT/tests/levels/level${level}_finish.json" --trace "$save/trace.jsonl" >/dev/null
  grep -q '"kind":"level","event":"end","result":"completed"' "$save/trace.jsonl" ||
    { echo "sanitize: level $level did not complete" >&2; exit 1; }
done
"$SAN_DIR/stackdash-headless" --headless --content "$ROOT/content" --save-dir "$save" --seed 3 --seconds 120 >/dev/null
"$SAN_DIR/stackdash-headless" validate --content "$ROOT/content" "$ROOT/content/scene.json" "$ROOT"/content/levels/*.json \
  "$ROOT"/content/prefabs/*.json >/dev/null
echo "sanitize: all green (no findings)"
