#!/usr/bin/env bash
# The built program under a private Xvfb, driven with real X input; screenshots are
# checked by pixel statistics and kept in the artifact folder ($2). Every check
# waits for frames drawn after its input (see scripts/lib/demo.sh), never for a
# fixed time. With --load N (or GLINTWORK_TEST_LOAD=N), N busy processes compete
# with the program for the processors while it runs. With --wm NAME a window
# manager (openbox, xfwm4) frames the windows, and what a user of that desktop sees
# is checked too: the frames, the panel's ownership, what each window offers, the icon.
# Usage: demo_test.sh [--wm NAME] [--load N] <folder with glintwork, data/, hlsl/> <artifact folder>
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
# shellcheck source=../../scripts/lib/wm.sh
source "$here/../../scripts/lib/wm.sh"
wm=
if [ "${1:-}" = --wm ]; then
  wm=$2
  shift 2
fi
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
  wm_stop
  xsession_stop
}
trap cleanup EXIT
xsession_start
[ -z "$wm" ] || step wm_start "$wm"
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

# The panel stands against the main window's outer right edge, tops level, and the
# client areas keep the sizes Windows gives them.
read -r _ _ MAIN_WIDTH MAIN_HEIGHT <<<"$(wm_client_geometry "$main")"
read -r _ _ PANEL_WIDTH PANEL_HEIGHT <<<"$(wm_client_geometry "$panel")"
check "the main window's client area is 628 x 449" test "${MAIN_WIDTH}x$MAIN_HEIGHT" = 628x449
check "the panel's client area is 319 x 455" test "${PANEL_WIDTH}x$PANEL_HEIGHT" = 319x455
if [ -z "$wm" ]; then
  # Xvfb alone frames nothing, so the X windows are the client areas; the layer's
  # frames are 6 px (25 px at the top, with the caption) for the main window and
  # 3 px (22 px) for the panel.
  eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
  eval "$(xdotool getwindowgeometry --shell "$panel" | sed 's/^/PANEL_/')"
  check "the panel's left edge is the main window's right edge" test $((PANEL_X - 3)) -eq $((MAIN_X - 6 + 640))
  check "the panel's top is level with the main window's" test $((PANEL_Y - 22)) -eq $((MAIN_Y - 25))
  check "the panel is 325 x 480 with its frame" test $((PANEL_WIDTH + 6))x$((PANEL_HEIGHT + 25)) = 325x480
else
  # The manager's frames are what a user sees: they touch, tops level (±1 px).
  wm_frame_geometry "$main"
  main_right=$((FRAME_X + FRAME_WIDTH)) main_top=$FRAME_Y
  wm_frame_geometry "$panel"
  echo "$wm: the panel's frame stands $((FRAME_X - main_right)) px right of the main window's, $((FRAME_Y - main_top)) px lower"
  check "the panel's frame touches the main window's" test $((FRAME_X - main_right)) -ge -1 -a $((FRAME_X - main_right)) -le 1
  check "the panel's frame is level with the main window's" test $((FRAME_Y - main_top)) -ge -1 -a $((FRAME_Y - main_top)) -le 1
  check "the panel is transient for the main window" \
    test "$(xprop -id "$panel" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')" = "$(printf '0x%x' "$main")"
  check "the panel has no taskbar entry" grep -qx _NET_WM_STATE_SKIP_TASKBAR <(wm_atoms "$panel" _NET_WM_STATE)
  check "the main window has a taskbar entry" not_listed _NET_WM_STATE_SKIP_TASKBAR "$(wm_atoms "$main" _NET_WM_STATE)"
  main_actions=$(wm_atoms "$main" _NET_WM_ALLOWED_ACTIONS)
  panel_actions=$(wm_atoms "$panel" _NET_WM_ALLOWED_ACTIONS)
  echo "$wm: the main window offers $(echo $main_actions)"
  echo "$wm: the panel offers $(echo $panel_actions)"
  check "the main window offers close, minimise and resize" \
    listed "_NET_WM_ACTION_CLOSE _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_RESIZE" "$main_actions"
  check "the panel offers close" listed _NET_WM_ACTION_CLOSE "$panel_actions"
  check "the panel offers no maximise or resize" \
    not_listed "_NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT _NET_WM_ACTION_RESIZE" "$panel_actions"
  if [ "$wm" = openbox ]; then
    # openbox offers minimise on every window and maximise on every resizable one,
    # whatever the window's hints say; the program refuses a maximise itself.
    echo "$wm: offers minimise and maximise whatever a window says; checking that maximise is refused"
  else
    check "the main window offers no maximise" \
      not_listed "_NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT" "$main_actions"
    check "the panel offers no minimise" not_listed _NET_WM_ACTION_MINIMIZE "$panel_actions"
  fi
  for window in main panel; do
    check "the $window window has a 32 x 32 icon" \
      grep -q 'Icon (32 x 32)' <(xprop -id "${!window}" _NET_WM_ICON)
  done
  # What the user sees: both frames, side by side.
  wm_frame_geometry "$main"
  left=$FRAME_X top=$FRAME_Y bottom=$((FRAME_Y + FRAME_HEIGHT))
  wm_frame_geometry "$panel"
  right=$((FRAME_X + FRAME_WIDTH))
  [ $((FRAME_Y + FRAME_HEIGHT)) -gt $bottom ] && bottom=$((FRAME_Y + FRAME_HEIGHT))
  xsession_screenshot "$artifacts/desktop-$wm.png" "$left" "$top" $((right - left)) $((bottom - top))
  echo "$artifacts/desktop-$wm.png"
  # The manager's maximise (its title bar's button, its menu) leaves the main
  # window as it was: it has no maximise box.
  wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
  step demo_wait_drawn "$(demo_mark)" "" 10
  read -r _ _ width height <<<"$(wm_client_geometry "$main")"
  check "the main window does not maximise" test "${width}x$height" = 628x449
fi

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
# (A manager maps its own frames on the screen; the windows inside them are not seen.)
xsession_watch_stop
if [ -z "$wm" ]; then
  mapped=$(xsession_watched "$artifacts/windows.txt" MapNotify | sort -n | tr '\n' ' ')
  echo "X windows mapped: $mapped(main $main, panel $panel)"
  check "the program maps two X windows, the main window's and the panel's" \
    test "$mapped" = "$(printf '%s\n' "$main" "$panel" | sort -n | tr '\n' ' ')"
fi
check "a normal run writes nothing but its call trace" test -z "$(grep -v '^trace: ' "$log")"

checks_summary "$log"
