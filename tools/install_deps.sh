#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and quiet when
# everything is already there; without root it prints the command to run and stops.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libglm-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev libcurl4-openssl-dev
  libsdl2-dev libepoxy-dev libstb-dev libtinygltf-dev libimgui-dev
  libopenal-dev libvorbis-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core
  python3 python3-matplotlib
)
# `install_deps.sh clang`: also the clang toolchain of the clang preset and its fuzzing runtime.
if [ "${1:-}" = clang ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Run as root:" >&2
  echo "  apt-get update && $cmd" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/freewheel-apt.log 2>&1; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/freewheel-apt.log 2>&1 \
    || { cat /tmp/freewheel-apt.log >&2; exit 1; }
fi
