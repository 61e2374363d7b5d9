#!/usr/bin/env bash
# Builds the game and its tests for 64-bit ARM Linux and runs the headless tests under qemu.
# On demand only (`make cross-arm64`), not part of `make test` or CI.
#
#   tools/cross_arm64.sh [deps|sysroot|build|test|all]   (default: all)
#
# deps     the cross compiler and qemu from Debian (crossbuild-essential-arm64, qemu-user-static),
#          installed only when apt's simulation shows it removes and downgrades nothing.
# sysroot  the arm64 -dev packages the build needs, downloaded and unpacked into a folder of
#          their own ($FW_ARM64_SYSROOT, default ~/.cache/freewheel/arm64-sysroot/root). Installing
#          them as arm64 multiarch packages would move the machine's amd64 libraries and headers
#          to whatever version the archive has now (arm64 and amd64 copies of a library must
#          match), which rebuilds every build tree on the machine; the folder touches nothing.
# build    cmake --preset cross-arm64 and a build with JOBS (default 5) jobs.
# test     ctest through qemu-aarch64-static, without the tests that need an X server or GL.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
JOBS="${JOBS:-5}"
TEST_JOBS="${TEST_JOBS:-6}"
root="${FW_ARM64_SYSROOT:-$HOME/.cache/freewheel/arm64-sysroot/root}"
export FW_ARM64_SYSROOT="$root"
build="build/cross-arm64"

# What the build links or includes, as in tools/install_deps.sh (the -dev packages only).
SYSROOT_PACKAGES=(
  libc6-dev libstdc++-12-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libglm-dev libsqlite3-dev
  libgtest-dev libgmock-dev
  libbullet-dev libcurl4-openssl-dev
  libsdl2-dev libepoxy-dev libstb-dev libtinygltf-dev libimgui-dev
  libopenal-dev libvorbis-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
)
HOST_PACKAGES=(crossbuild-essential-arm64 qemu-user-static cmake ninja-build pkg-config)

# Left out under qemu:
# - the tests that need an X server: the GL renderer's and the console's (each re-runs its own
#   executable under xvfb-run, which cannot start a foreign program) and the runs of the game in
#   a window (no arm64 GL driver in the folder);
# - the install test, which starts the installed arm64 binary directly;
# - the video tests, which give the decoding thread a few milliseconds of wall time a frame:
#   FFmpeg under emulation opens and decodes several times slower than that.
NO_EMULATION_REGEX='^(GlRenderer|GlShaders|LogConsoleOnScreen|VideoTest|VideoScriptTest)\.|^FreewheelApp\.ScreenshotUnderXvfb|^Install\.|^PlayerSettings\.WindowSizeIsRemembered|^CommandLine\.(AScreenshotThatCannotBeWritten|CommandLineWindowSizes|HeadlessReplayReachesTheRecordedState|WindowRecordingReplays)'

log() { echo "[cross-arm64] $*"; }

deps() {
  local missing=()
  for p in "${HOST_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  # Other builds on this machine use the amd64 packages: nothing of theirs may go or go back.
  local sim
  sim="$(apt-get -s install --no-install-recommends "${missing[@]}")"
  if grep -qE '^Remv|downgrad' <<<"$sim"; then
    grep -E '^Remv|downgrad' <<<"$sim" >&2
    echo "Installing ${missing[*]} would remove or downgrade packages: not installed." >&2
    exit 1
  fi
  log "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/freewheel-cross-apt.log 2>&1 \
    || { cat /tmp/freewheel-cross-apt.log >&2; exit 1; }
}

sysroot() {
  local folder stamp want
  folder="$(dirname "$root")"
  stamp="$folder/packages.txt"
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    log "adding the arm64 architecture to apt's package lists"
    dpkg --add-architecture arm64
    apt-get update -qq
  fi
  mkdir -p "$folder/debs" "$folder/apt"
  : >"$folder/apt/status"
  # The whole dependency closure of an empty arm64 system: apt resolves it against an empty
  # package database, so nothing installed here (amd64 or not) is taken as already there.
  want="$(apt-get -s -o Dir::State::status="$folder/apt/status" -o APT::Architecture=arm64 \
            -o APT::Architectures::=arm64 -o APT::Install-Recommends=false \
            install "${SYSROOT_PACKAGES[@]}" | awk '/^Inst /{v=$3; gsub(/[()]/,"",v); print $2":arm64="v}' | sort)"
  [ -n "$want" ] || { echo "apt found no arm64 packages (apt-get update?)" >&2; exit 1; }
  if [ -f "$stamp" ] && [ -d "$root/usr/include" ] && [ "$(cat "$stamp")" = "$want" ]; then
    log "arm64 packages up to date in $root"
    return 0
  fi
  log "downloading $(wc -l <<<"$want") arm64 packages"
  (cd "$folder/debs" && rm -f ./*.deb && apt-get -q -o APT::Architecture=arm64 download $want >/dev/null 2>"$folder/download.log") \
    || { cat "$folder/download.log" >&2; exit 1; }
  log "unpacking into $root"
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "$folder"/debs/*.deb; do dpkg-deb -x "$deb" "$root"; done
  # Absolute links (libz.so -> /lib/aarch64-linux-gnu/libz.so.1) must stay inside the folder.
  find "$root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$(readlink "$link")")" "$link"
  done
  echo "$want" >"$stamp"
}

build_all() {
  [ -f /tmp/ccache_env.sh ] && . /tmp/ccache_env.sh
  local start=$SECONDS
  cmake --preset cross-arm64 -DFW_WERROR="${WERROR:-ON}" >/dev/null
  cmake --build "$build" -j "$JOBS"
  log "build: $((SECONDS - start)) s"
}

test_all() {
  local start=$SECONDS
  # No DISPLAY: a windowed test asks for Xvfb, which the exclusions keep out.
  (cd "$build" && env -u DISPLAY ctest -j "$TEST_JOBS" --timeout 900 --output-on-failure -E "$NO_EMULATION_REGEX")
  log "tests under qemu: $((SECONDS - start)) s"
}

case "${1:-all}" in
  deps) deps ;;
  sysroot) sysroot ;;
  build) build_all ;;
  test) test_all ;;
  all) deps; sysroot; build_all; test_all ;;
  *) echo "usage: $0 [deps|sysroot|build|test|all]" >&2; exit 2 ;;
esac
