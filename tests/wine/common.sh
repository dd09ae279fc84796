# shellcheck shell=bash
# What the Wine tests and the run that compares the program under Wine with the
# program on the layer share: this folder's Windows-built programs and the Wine
# prefix they run in. Sourced.
#
# wine_tests_build <build folder> [target...]: configures this folder's CMake project
# there for x86_64 (mingw-w64, warnings are errors when CI is "true") and builds the
# targets given, or all.
wine_tests_build() {
  local build=$1 here werror=OFF
  shift
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if [ "${CI:-}" = "true" ]; then werror=ON; fi
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/toolchains/mingw-x86_64-posix.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_WERROR="$werror" >/dev/null &&
    if [ $# -eq 0 ]; then cmake --build "$build"; else cmake --build "$build" --target "$@"; fi
}

# The prefix expects DISPLAY to name the run's private X server (a wineserver
# started with no display keeps a desktop without a display driver, and a window
# program that joins it cannot create a single window).
#
# wine_prefix_start <prefix folder> <log file>: exports WINEPREFIX and the run's
# WINE* variables, ends a server of the prefix left from an earlier run (or started
# by hand without a display), makes or updates the prefix, unmanaged windows (the
# private Xvfb has no window manager: with managed windows Wine waits for one,
# seconds per window shown and hidden; unmanaged, they map at once) and Wine's own
# fonts (Tahoma, which "MS Shell Dlg" stands for; without them dialogs are measured
# in a host font). Returns non-zero, with what went wrong on standard error, on a
# failure. wine_prefix_stop ends the prefix's server.
wine_prefix_start() {
  local prefix=$1 log=$2 wine_fonts=/usr/share/wine/fonts
  mkdir -p "$prefix"
  export WINEPREFIX
  WINEPREFIX=$(cd "$prefix" && pwd)  # must be absolute
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts; no debugger waiting on a crashed program.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wine wineboot -i >"$log" 2>&1 || { cat "$log" >&2; echo "wine: wineboot failed" >&2; return 1; }
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1 ||
    { cat "$log" >&2; echo "wine: could not set up the prefix" >&2; return 1; }
  [ -f "$wine_fonts/tahoma.ttf" ] ||
    { echo "wine: Wine's fonts are not installed (fonts-wine; scripts/setup-deps installs it)" >&2; return 1; }
  ln -sf "$wine_fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

wine_prefix_stop() {
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
}
