#!/usr/bin/env bash
# Configures and builds stackdash (Release with debug info) in build-release/.
# The desktop front end is built when SDL2 and its companions are present;
# extra arguments go to cmake's configure step.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STACKDASH_BUILD_DIR:-$ROOT/build-release}"

desktop=OFF
if [ -f "$ROOT/src/app/DesktopMain.cpp" ] && pkg-config --exists sdl2 SDL2_ttf glesv2 stb 2>/dev/null; then
  desktop=ON
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTACKDASH_DESKTOP="$desktop" -DSTACKDASH_TESTS=ON -DSTACKDASH_BENCH=ON "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
echo "build: done in $BUILD_DIR (desktop $desktop)"
