#!/usr/bin/env bash
# Keys reach the main window once it has the focus back from the panel: the built
# program under a private Xvfb, driven with real X input, round after round. A
# round clicks a control of the panel (which takes the focus), gives the focus
# back to the main window and releases a mesh key, which must be dispatched to
# the main window, not to the panel. The focus comes back in turns by a click on
# the main window and as a window manager gives it: on bare X the focus set on
# the main window's X window (xdotool windowfocus), under a window manager
# (--wm openbox) the manager asked to activate it (_NET_ACTIVE_WINDOW). With
# --load N (or GLINTWORK_TEST_LOAD=N), N busy processes compete with the program.
# Usage: focus_test.sh [--load N] [--wm <window manager>] <folder with glintwork, data/, hlsl/> <artifact folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$here/../../scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/demo.sh
source "$here/../../scripts/lib/demo.sh"
# shellcheck source=../../scripts/lib/load.sh
source "$here/../../scripts/lib/load.sh"
# shellcheck source=../../scripts/lib/wm.sh
source "$here/../../scripts/lib/wm.sh"
load=${GLINTWORK_TEST_LOAD:-0}
wm=
while [ $# -gt 2 ]; do
  case $1 in
    --load) load=$2 ;;
    --wm) wm=$2 ;;
    *) break ;;
  esac
  shift 2
done
bin=$1
artifacts=$2
mkdir -p "$artifacts"

# shellcheck source=checks.sh
source "$here/checks.sh"

DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  load_stop
  wm_stop
  xsession_stop
}
trap cleanup EXIT
xsession_start
[ -z "$wm" ] || step wm_start "$wm"
load_start "$load"
cd "$bin"
log="$artifacts/glintwork-focus${wm:+-$wm}.log"
demo_launch "$log"
step demo_wait_drawn 0 "" 3

# The main window's client area, for the clicks: its middle, where a click without
# a move turns nothing.
click_main() {
  local X Y WIDTH HEIGHT WINDOW SCREEN mark
  xsession_geometry "$DEMO_MAIN" || return 1
  mark=$(demo_mark)
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  demo_wait_drawn "$mark" 0x0202 2 "$DEMO_MAIN_HWND"
}
# As the window manager gives the focus: on bare X nobody else would, so the focus
# is set on the X window; a manager is asked to activate the window.
focus_main() {
  if [ -z "$wm" ]; then
    xsession_focus "$DEMO_MAIN"
  else
    xdotool windowactivate --sync "$DEMO_MAIN"
  fi
}

controls=("$IDC_DIFFUSE" "$IDC_AXIS_Y" "$IDC_SPECULAR" "$IDC_AXIS_X" "$IDC_AMBIENT")
rounds=20
reached=0
for ((round = 1; round <= rounds; round++)); do
  step demo_click_control "${controls[round % ${#controls[@]}]}"
  if ((round % 2)); then
    how="a click on it"
    step click_main
  else
    how="the focus given to it"
    step focus_main
  fi
  if demo_key $((round % 8 + 1)); then
    reached=$((reached + 1))
  else
    echo "round $round: the key after $how did not reach the main window"
  fi
done
check "every key after the focus came back reached the main window ($reached of $rounds)" \
  test "$reached" -eq "$rounds"

demo_close "$DEMO_MAIN"
demo_wait_exit
check "closing the main window ends the program with exit code 0" test "$DEMO_STATUS" -eq 0

checks_summary "$log"
