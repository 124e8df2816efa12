#!/usr/bin/env bash
# The house style, as the tools keep it: clang-format (.clang-format) over the
# sources, tests and benchmarks, and clang-tidy's bug-prone and performance
# checks (.clang-tidy) over the sources, from compile commands of a
# configure-only folder without precompiled headers (clang cannot read gcc's).
# Exits non-zero on any finding.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TIDY_DIR="${STACKDASH_TIDY_DIR:-$ROOT/build-tidy}"
cd "$ROOT"
for tool in clang-format run-clang-tidy clang-tidy; do
  command -v "$tool" >/dev/null 2>&1 || { echo "style: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "style: clang-format wants changes (run: clang-format -i on the files above)" >&2
  exit 1
fi

desktop=OFF
pkg-config --exists sdl2 SDL2_ttf glesv2 stb 2>/dev/null && desktop=ON
cmake -S "$ROOT" -B "$TIDY_DIR" -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DSTACKDASH_DESKTOP="$desktop" -DSTACKDASH_TESTS=OFF -DSTACKDASH_BENCH=OFF >/dev/null
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
run-clang-tidy -p "$TIDY_DIR" -j "$(nproc)" -quiet "$ROOT/src/.*\\.cpp" >"$log" 2>&1 || true
if grep -q 'warning:\|error:' "$log"; then
  grep -A3 'warning:\|error:' "$log" >&2
  echo "style: clang-tidy findings above" >&2
  exit 1
fi
echo "style: clang-format and clang-tidy clean"
