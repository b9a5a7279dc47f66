#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Quiet and quick when everything is present. `scripts/deps.sh web` adds the browser
# build's: Emscripten, fonttools and brotli to package the page, and Chromium with
# Python for its tests.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-14 clang-format clang-tidy libc++-14-dev libc++abi-14-dev libclang-rt-14-dev
  # The include checker.
  python3
  libgtest-dev googletest libbenchmark-dev
  libsdl2-dev libgles-dev libegl-dev
  # Sound: the device (OpenAL Soft) and the sound tool's Ogg Vorbis encoder.
  libopenal-dev libvorbis-dev
  # Mesa draws for the windowless screenshot tests (SDL's offscreen driver).
  libegl-mesa0 libgl1-mesa-dri
  nlohmann-json3-dev libglm-dev libstb-dev fonts-dejavu-core
  # snapfit_hands deflates the hand pictures with zlib.
  zlib1g-dev
  # The Debian package: its library dependencies (dpkg-shlibdeps), and lintian, which the
  # packaging test runs on it.
  dpkg-dev lintian
)
if [ "${1:-}" = "web" ]; then
  packages+=(emscripten chromium python3 fonttools brotli)
fi
# ccache only speeds rebuilds; take it when it can be had.
optional=(ccache)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
