#!/usr/bin/env bash
# The built program under a private Xvfb, driven with real X input; screenshots are
# checked by pixel statistics and kept in the artifact folder ($2). Every check
# waits for frames drawn after its input (see scripts/lib/demo.sh), never for a
# fixed time. With --load N (or GLINTWORK_TEST_LOAD=N), N busy processes compete
# with the program for the processors while it runs.
# Usage: demo_test.sh [--load N] <folder with glintwork, data/, hlsl/> <artifact folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$here/../../scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/demo.sh
source "$here/../../scripts/lib/demo.sh"
# shellcheck source=../../scripts/lib/image.sh
source "$here/../../scripts/lib/image.sh"
# shellcheck source=../../scripts/lib/load.sh
source "$here/../../scripts/lib/load.sh"
load=${GLINTWORK_TEST_LOAD:-0}
if [ "${1:-}" = --load ]; then
  load=$2
  shift 2
fi
bin=$1
artifacts=$2
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# shellcheck source=checks.sh
source "$here/checks.sh"

DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  load_stop
  xsession_stop
}
trap cleanup EXIT
xsession_start
load_start "$load"
cd "$bin"
log="$artifacts/glintwork.log"
step xsession_watch "$artifacts/windows.txt"
step demo_launch "$log"
main=$DEMO_MAIN panel=$DEMO_PANEL
step demo_wait_drawn 0 "" 3

shot() {  # shot <name>: the main window's client area
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$main" && xsession_screenshot "$artifacts/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "$artifacts/$1.png"
}

# Start: a white background with the mesh drawn black (every term starts at zero).
start=$(shot start)
check "the background is mostly white" greater "$(image_mean "$start")" 0.6
mesh=$(image_dark_fraction "$start")
check "the mesh is drawn black" between "$mesh" 0.02 0.5

# The panel stands against the main window's outer right edge, tops level. Xvfb has
# no window manager, so the X windows are the client areas; the layer's frames are
# 6 px (25 px at the top, with the caption) for the main window and 3 px (22 px) for
# the panel.
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
eval "$(xdotool getwindowgeometry --shell "$panel" | sed 's/^/PANEL_/')"
check "the panel's left edge is the main window's right edge" test $((PANEL_X - 3)) -eq $((MAIN_X - 6 + 640))
check "the panel's top is level with the main window's" test $((PANEL_Y - 22)) -eq $((MAIN_Y - 25))
check "the panel is 325 x 480 with its frame" test $((PANEL_WIDTH + 6))x$((PANEL_HEIGHT + 25)) = 325x480

# Mesh keys: only the release of the top-row 5 selects mesh 5.
step xsession_focus "$main"
step demo_keydown 5
held=$(shot key-5-held)
check "holding 5 down changes nothing" test "$(image_difference "$start" "$held")" -eq 0
step demo_keyup 5
released=$(shot key-5-released)
check "releasing 5 draws another mesh" greater "$(image_difference "$start" "$released")" 1000
step demo_key 1
step demo_key KP_5
keypad=$(shot keypad-5)
check "keypad 5 selects nothing" test "$(image_difference "$start" "$keypad")" -eq 0

# A diffuse red: nothing at intensity 0; raised, the lit mesh is red, not blue (the
# picture's red exceeds its blue by a tenth of the mesh's share of the picture; the
# lit half of the mesh gives about a quarter). With green and blue too, the mesh is
# brighter than at the start.
step demo_click_control "$IDC_DIFFUSE"
step demo_set_trackbar "$IDC_RED" 1
coloured=$(shot diffuse-colour)
check "a colour with intensity 0 still draws black" test "$(image_difference "$start" "$coloured")" -eq 0
step demo_set_trackbar "$IDC_INTENSITY" 1
red=$(shot diffuse-red)
check "a diffuse red makes the lit mesh red, not blue" \
  greater "$(image_red_over_blue "$red")" "$(awk -v m="$mesh" 'BEGIN { print m / 10 }')"
for id in "$IDC_GREEN" "$IDC_BLUE"; do step demo_set_trackbar "$id" 1; done
lit=$(shot diffuse-intensity)
check "raising the diffuse intensity brightens the mesh" greater "$(image_mean "$lit")" "$(awk -v m="$(image_mean "$start")" 'BEGIN { print m + 0.01 }')"

# The light stands still until the speed trackbar is first moved.
step demo_wait_drawn "$(demo_mark)" "" 30
still=$(shot light-still)
check "the light does not move at speed 0" test "$(image_difference "$lit" "$still")" -eq 0
step demo_set_trackbar "$IDC_SPEED" 0.4
moving1=$(shot light-moving-1)
moved=0
for _ in $(seq 1 100); do
  step demo_wait_drawn "$(demo_mark)" "" 6
  moving2=$(shot light-moving-2)
  moved=$(image_difference "$moving1" "$moving2")
  greater "$moved" 20 && break
done
check "the marker moves once the speed trackbar is moved" greater "$moved" 20

# Closing the main window ends the program with 0.
step demo_close "$main"
demo_wait_exit
check "closing the main window ends the program with exit code 0" test "$DEMO_STATUS" -eq 0
# Each window keeps the X window it was shown in: one mapped for each, no other.
xsession_watch_stop
mapped=$(xsession_watched "$artifacts/windows.txt" MapNotify | sort -n | tr '\n' ' ')
echo "X windows mapped: $mapped(main $main, panel $panel)"
check "the program maps two X windows, the main window's and the panel's" \
  test "$mapped" = "$(printf '%s\n' "$main" "$panel" | sort -n | tr '\n' ' ')"

checks_summary "$log"
