#!/usr/bin/env bash
# A long headless run of the whole game with random input: taps on the
# start and next buttons and random steering drags, from one random seed.
# Reports the levels played, the errors and warnings logged, and the memory
# (resident set) of the game over time. Exits non-zero when the game fails
# or logs an error.
#   scripts/soak.sh [GAME_SECONDS] [SEED]     (default 7200 game seconds)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STACKDASH_BUILD_DIR:-$ROOT/build-release}"
GAME_SECONDS="${1:-7200}"
SEED="${2:-$RANDOM}"
EXE="$BUILD_DIR/stackdash-headless"
[ -x "$EXE" ] || STACKDASH_BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/build.sh" >/dev/null

work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# The input: every 0.2 s of game time, in file order.
awk -v seconds="$GAME_SECONDS" -v seed="$SEED" 'BEGIN {
  srand(seed); print "["; first = 1; x = 540; dragging = 0
  for (step = 5; step <= seconds * 5; step++) {
    t = step / 5
    if (step % 5 == 0 && !dragging) {
      line = sprintf("{\"t\": %.1f, \"tap\": \"%s\"}", t, (step / 5) % 2 ? "PlayButton" : "NextButton")
    } else if (!dragging && rand() < 0.3) {
      dragging = 1; x = 300 + rand() * 480
      line = sprintf("{\"t\": %.1f, \"down\": [%.1f, 1000]}", t, x)
    } else if (dragging && rand() < 0.1) {
      dragging = 0
      line = sprintf("{\"t\": %.1f, \"up\": [%.1f, 1000]}", t, x)
    } else if (dragging) {
      x += (rand() - 0.5) * 120; if (x < 0) x = 0; if (x > 1080) x = 1080
      line = sprintf("{\"t\": %.1f, \"move\": [%.1f, 1000]}", t, x)
    } else continue
    printf "%s%s\n", first ? "" : ",", line; first = 0
  }
  print "]"
}' >"$work/input.json"

rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo "?"; }
levels() { grep -c '"kind":"level","event":"end"' "$work/trace.jsonl" 2>/dev/null || true; }

start=$(date +%s)
"$EXE" --headless --content "$ROOT/content" --save-dir "$work/save" --seed "$SEED" --seconds "$GAME_SECONDS" \
  --input "$work/input.json" --trace "$work/trace.jsonl" >/dev/null 2>"$work/err" &
pid=$!
samples=()
echo "soak: seed $SEED, $GAME_SECONDS game seconds"
sleep 1  # past start-up: the first sample is of the running game
while kill -0 "$pid" 2>/dev/null; do
  m="$(rss "$pid")"
  [ "$m" = "?" ] || { samples+=("$m"); echo "soak: $(( $(date +%s) - start )) s: ${m} MB, $(levels) levels"; }
  sleep "${STACKDASH_SOAK_EVERY:-10}"
done
status=0
wait "$pid" || status=$?

played="$(levels)"
completed="$(grep -c '"result":"completed"' "$work/trace.jsonl" || true)"
errors="$(grep -c '"level":"error"' "$work/trace.jsonl" || true)"
warnings="$(grep '"level":"warning"' "$work/trace.jsonl" | grep -vc 'the tap is skipped' || true)"
n=${#samples[@]}
if [ "$n" -gt 0 ]; then
  memory="start ${samples[0]} MB, middle ${samples[$((n / 2))]} MB, end ${samples[$((n - 1))]} MB"
else
  memory="(the run ended before the first sample)"
fi
echo "soak: $played levels played ($completed completed) in $(( $(date +%s) - start )) s wall;" \
  "$errors errors, $warnings warnings; memory $memory; analytics $(du -ch "$work"/save/analytics.jsonl* 2>/dev/null | tail -1 | cut -f1)"
other="$(grep -v 'the tap is skipped' "$work/err" || true)"
[ -z "$other" ] || { echo "soak: stderr:"; echo "$other" | head -5; }
[ "$status" -eq 0 ] && [ "$errors" -eq 0 ]
