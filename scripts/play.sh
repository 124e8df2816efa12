#!/usr/bin/env bash
# Installs what is missing, builds and plays stackdash. Arguments go to the
# game (for example --level levels/level0.json). Without a desktop build or a
# display the game runs headless and says so.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STACKDASH_BUILD_DIR:-$ROOT/build-release}"
export STACKDASH_BUILD_DIR="$BUILD_DIR"

"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" >/dev/null

cd "$ROOT"
if [ -x "$BUILD_DIR/stackdash" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$BUILD_DIR/stackdash" "$@"
  fi
  echo "play: no display found; running headless instead"
else
  echo "play: the desktop front end is not built here; running headless instead"
fi
exec "$BUILD_DIR/stackdash-headless" "$@"
