#!/usr/bin/env bash
# The house style, as the tools keep it: clang-format (.clang-format) over the
# sources, tests and benchmarks, and clang-tidy's bug-prone and performance
# checks (.clang-tidy) over the sources. Needs a configured build folder for
# the compile commands. Exits non-zero on any finding.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STACKDASH_BUILD_DIR:-$ROOT/build-release}"
cd "$ROOT"

mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "style: clang-format wants changes (run: clang-format -i on the files above)" >&2
  exit 1
fi

[ -f "$BUILD_DIR/compile_commands.json" ] || cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
run-clang-tidy -p "$BUILD_DIR" -j "$(nproc)" -quiet "$ROOT/src/.*\\.cpp" >"$log" 2>&1 || true
if grep -q 'warning:\|error:' "$log"; then
  grep -A3 'warning:\|error:' "$log" >&2
  echo "style: clang-tidy findings above" >&2
  exit 1
fi
echo "style: clang-format and clang-tidy clean"
