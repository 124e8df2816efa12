#!/usr/bin/env bash
# Installs the Debian packages stackdash builds and tests with. Already
# installed packages are skipped, so a second run costs a few dpkg queries.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libglm-dev libbullet-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libstb-dev
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libgles-dev libegl-dev
  clang libclang-rt-14-dev clang-format clang-tidy lld
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and no sudo to install them; run as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
# A fresh machine has no package lists yet: refresh them only when asked for.
if ! "${SUDO[@]}" apt-get install -y "${missing[@]}"; then
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" apt-get install -y "${missing[@]}"
fi
