#!/usr/bin/env bash
# Cross-compiles the Windows-built tests (this folder's CMake project) for x86_64
# with mingw-w64 and runs each under Wine: headless, in a private WINEPREFIX in
# the build folder, given Wine's own fonts. Every Wine process of the run, wineboot
# and the console tests (bin/console/) included, sees the same private Xvfb: a
# wineserver started with no display keeps a desktop that has no display driver,
# and a window test that joins it (a server lingers for a while after its last
# program) cannot create a single window. The display tests (bin/display/) are
# those that open windows or devices.
# Usage: run-tests.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:?usage: run-tests.sh <build folder>}

fail() {
  echo "wine tests: $*" >&2
  exit 1
}
for tool in wine wineserver Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-deps installs it)"
done
command -v x86_64-w64-mingw32-g++-posix >/dev/null || fail "mingw-w64 is not installed (scripts/setup-deps)"

# shellcheck source=common.sh
source "$here/common.sh"
wine_tests_build "$build"
build=$(cd "$build" && pwd)  # WINEPREFIX must be absolute

work=$(mktemp -d)
# shellcheck source=../../scripts/lib/xserver.sh
source "$top/scripts/lib/xserver.sh"
cleanup() {
  wine_prefix_stop
  xsession_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

unset DISPLAY WAYLAND_DISPLAY
xsession_start 1280x1024 || fail "no private X server for the run"
start=$SECONDS
wine_prefix_start "$build/prefix" "$work/wineboot.log" || fail "no Wine prefix"
echo "wine tests: $(wine --version) ready in $((SECONDS - start)) s on $DISPLAY"

failed=0
run() {  # run <exe>: runs every test of one executable, from the build folder
  local exe=$1
  echo "=== $(basename "$exe")"
  if (cd "$build" && timeout 120 wine "$exe" --gtest_color=no 2>&1 | tr -d '\r'); then
    :
  else
    echo "FAILED: $(basename "$exe")"
    failed=$((failed + 1))
  fi
}

shopt -s nullglob
for exe in "$build"/bin/console/*.exe; do run "$exe"; done

for exe in "$build"/bin/display/*.exe; do run "$exe"; done

echo "wine tests: $failed executable(s) failed, $((SECONDS - start)) s under Wine"
[ "$failed" -eq 0 ]
