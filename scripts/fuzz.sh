#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 30), from a seed corpus
# made of the shipped content, with AddressSanitizer and UBSan on. Needs
# clang; builds the checked build in build-san/ when needed. The corpus
# grows in build-san/fuzz-corpus/, crashes land in build-san/fuzz-crashes/.
# Prints the executions of each target; exits non-zero on any crash.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SAN_DIR="${STACKDASH_SAN_DIR:-$ROOT/build-san}"
SECONDS_EACH="${1:-30}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
# STACKDASH_FUZZ_REBUILD=0 uses the targets as built (test.sh has just built them).
if [ ! -x "$SAN_DIR/fuzz_validate" ] || [ "${STACKDASH_FUZZ_REBUILD:-1}" = 1 ]; then
  "$ROOT/scripts/sanitize.sh" --build >/dev/null
fi

corpus="$SAN_DIR/fuzz-corpus"
crashes="$SAN_DIR/fuzz-crashes"
mkdir -p "$corpus"/{validate,input_script,prefs,json_quick} "$crashes"
# Seeds: the shipped templates, scenes and asset files; the level scripts;
# a few save files.
cp "$ROOT"/content/*.json "$ROOT"/content/*/*.json "$corpus/validate/"
cp "$ROOT"/content/*.json "$ROOT"/content/*/*.json "$corpus/json_quick/"
cp "$ROOT"/tests/levels/*.json "$ROOT"/tests/headless/fixtures/basic/scripts/*.json "$corpus/input_script/"
printf '{"currentLevel": 1, "realLevel": 4, "interLevel": 0, "sfx": 1}\n' >"$corpus/prefs/whole.json"
printf '{"realLevel": "x", "stars": 2.5}\n' >"$corpus/prefs/bad_entries.json"
printf '[1, 2]\n' >"$corpus/prefs/not_an_object.json"

status=0
for target in validate input_script prefs json_quick; do
  log="$SAN_DIR/fuzz-$target.log"
  if "$SAN_DIR/fuzz_$target" "$corpus/$target" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/$target-" >"$log" 2>&1; then
    runs="$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo '?')"
    echo "fuzz: $target: $runs executions in ${SECONDS_EACH} s, 0 crashes"
  else
    echo "fuzz: $target: CRASH (see $log and $crashes)" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit $status
