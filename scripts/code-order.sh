#!/usr/bin/env bash
# Writes cmake/headless-code-order.txt: the functions of the headless
# executable that a play of each shipped level runs (start-up included), one
# mangled name a line, sorted. The link lays these out together at the start
# of the code (see STACKDASH_CODE_ORDER in CMakeLists.txt), so a run keeps
# resident only the pages that hold code it runs instead of nearly all of it.
#
# Run it from a RelWithDebInfo build after larger changes to the game or the
# engine:  scripts/code-order.sh build/stackdash-headless
# A name that no longer exists is skipped by the linker; a function that is
# not listed only lands among the unlisted ones, so a stale list costs memory,
# never correctness. Needs valgrind (callgrind).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$(realpath "${1:-$ROOT/build/stackdash-headless}")"
OUT="$ROOT/cmake/headless-code-order.txt"
command -v valgrind >/dev/null 2>&1 || { echo "code-order: valgrind is not installed" >&2; exit 1; }
[ -x "$BIN" ] || { echo "code-order: no executable at $BIN" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$ROOT"
mapfile -t levels < <(cd content && ls levels/*.json)
[ "${#levels[@]}" -gt 0 ] || { echo "code-order: no levels in content/levels" >&2; exit 1; }

# One callgrind run per level, a few at a time.
printf '%s\n' "${levels[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  name=$(basename {} .json)
  valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$1/$name.out" \
    "$2" bench --runs 1 --level {} >"$1/$name.log" 2>&1 || { echo "code-order: {} failed (see below)" >&2; tail "$1/$name.log" >&2; exit 255; }
' _ "$work" "$BIN"

# Every function of the executable itself that has a cost in some run (by
# its symbol: callgrind's names for code without one are left out).
exe="$(basename "$BIN")"
awk -v exe="$exe" '
  /^ob=/ { n = split(substr($0, 4), p, "/"); ours = (p[n] == exe); next }
  /^fn=/ && ours { print substr($0, 4) }
' "$work"/*.out | grep -E '^[A-Za-z_][A-Za-z0-9_.$]*$' | LC_ALL=C sort -u >"$work/order.txt"
[ -s "$work/order.txt" ] || { echo "code-order: no functions found" >&2; exit 1; }
mv "$work/order.txt" "$OUT"
echo "code-order: $(wc -l <"$OUT") functions from ${#levels[@]} levels -> ${OUT#"$ROOT"/}"
