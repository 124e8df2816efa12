#!/usr/bin/env bash
# Writes cmake/headless-code-order.txt: the functions of the headless
# executable that a play of each shipped level runs (start-up included), one
# mangled name a line. The link lays these out together at the start
# of the code (see STACKDASH_CODE_ORDER in CMakeLists.txt), so a run keeps
# resident only the pages that hold code it runs instead of nearly all of it.
#
# Run it from a RelWithDebInfo build after larger changes to the game or the
# engine:  scripts/code-order.sh build/stackdash-headless
# A name that no longer exists is skipped by the linker; a function that is
# not listed only lands among the unlisted ones, so a stale list costs memory,
# never correctness. Needs valgrind (callgrind) and python3.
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
# its symbol: callgrind's names for code without one are left out), grouped
# by the set of levels that run it: what every level runs first, then
# smaller and smaller sets, each set together, names sorted within it. So
# whichever level plays, the code it runs lies in few places. The level
# with the highest peak of memory (the dancer field, or LEAD=name) is served
# first: everything it runs comes before what it does not.
exe="$(basename "$BIN")"
for out in "$work"/*.out; do
  awk -v exe="$exe" -v level="$(basename "$out" .out)" '
    /^ob=/ { n = split(substr($0, 4), p, "/"); ours = (p[n] == exe); next }
    /^fn=/ && ours { print substr($0, 4) " " level }
  ' "$out"
done | grep -E '^[A-Za-z_][A-Za-z0-9_.$]* ' | LC_ALL=C sort -u >"$work/used.txt"
python3 -c '
import sys
levels = {}
for line in open(sys.argv[1]):
    name, level = line.split()
    levels.setdefault(name, set()).add(level)
lead = sys.argv[3]
def key(n):
    return (lead not in levels[n], -len(levels[n]), ",".join(sorted(levels[n])), n)
with open(sys.argv[2], "w") as out:
    for n in sorted(levels, key=key):
        out.write(n + "\n")
' "$work/used.txt" "$work/order.txt" "${LEAD:-dancers0}"
[ -s "$work/order.txt" ] || { echo "code-order: no functions found" >&2; exit 1; }
mv "$work/order.txt" "$OUT"
echo "code-order: $(wc -l <"$OUT") functions from ${#levels[@]} levels -> ${OUT#"$ROOT"/}"
