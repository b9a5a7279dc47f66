#!/usr/bin/env bash
# Configures a preset's build folder when it needs it: when it has none; anew when it was made
# for a checkout at another place (a moved clone, whose cache names the old folder); and when
# CMakePresets.json changed since, which the build's own re-run check does not watch (a changed
# CMakeLists.txt it does). Quiet unless CMake fails.
#
#     scripts/configure.sh PRESET
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset=$1
dir="$root/build/$preset"
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$dir/CMakeCache.txt"; then
  echo "configure: $dir was made for another checkout; configuring it anew" >&2
  rm -rf "$dir"
fi
if [ -f "$dir/CMakeCache.txt" ] && [ "$dir/CMakeCache.txt" -nt "$root/CMakePresets.json" ]; then
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd "$root" && cmake --preset "$preset") >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
