#!/usr/bin/env bash
# Runs a test program ($@) on its own Xvfb server with SDL's X11 driver: the
# layer's tests of what it shows only where a display exists (message boxes).
# Usage: on_xvfb.sh <program> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../../scripts/lib/xserver.sh
source "$here/../../../scripts/lib/xserver.sh"
trap xsession_stop EXIT
unset DISPLAY WAYLAND_DISPLAY
xsession_start 1280x800
SDL_VIDEODRIVER=x11 "$@"
