#!/usr/bin/env bash
# A start-up failure under a private Xvfb, answered with real X input: started from
# a folder where one catalogue file is missing, the program shows its "Error!" box
# (its screenshot is kept as msgbox.png in the artifact folder) and never its main
# window; Enter ends it with exit code 0, and so does a click on OK in a second run.
# Each step waits for what it needs (the window, its first painting, the end of
# the process), never for a fixed time.
# Usage: msgbox_test.sh <folder with glintwork, data/, hlsl/> <artifact folder>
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
bin=$(cd "$1" && pwd)
mkdir -p "$2"
artifacts=$(cd "$2" && pwd)
rm -f "$artifacts"/msgbox*.png "$artifacts"/msgbox*.log "$artifacts"/msgbox*.windows

# shellcheck source=checks.sh
source "$here/checks.sh"

# The program's folder: the executable and shaders of the build, every catalogue
# mesh but one.
work=$(mktemp -d -t glintwork-msgbox.XXXXXX)
ln -s "$bin/glintwork" "$work/glintwork"
ln -s "$bin/hlsl" "$work/hlsl"
mkdir "$work/data"
for mesh in "$bin"/data/*.ply; do ln -s "$mesh" "$work/data/"; done
rm "$work/data/dragon_vrip_res3.ply"

DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  load_stop
  xsession_stop
  rm -rf "$work"
}
trap cleanup EXIT
xsession_start 1280x800
load_start "${GLINTWORK_TEST_LOAD:-0}"
cd "$work"

# Starts the program with its output in $1 and waits for its box: sets DEMO_PID and BOX.
start_program() {
  local unset=() name
  for name in $(compgen -e); do
    case $name in SDL_*) unset+=(-u "$name") ;; esac
  done
  env "${unset[@]}" SDL_VIDEODRIVER=x11 GLINTWORK_TRACE=user32 ./glintwork >"$1" 2>&1 &
  DEMO_PID=$!
  BOX=$(xsession_window "Error!" "$DEMO_PID" "$1")
}

# The X windows the program showed during a run (recorded into $1): the box alone,
# in the one X window it keeps until it is answered.
check_one_window() {
  xsession_watch_stop
  echo "$2: X windows mapped: $(xsession_watched "$1" MapNotify | tr '\n' ' ')(the box: $BOX)"
  check "$2: the program shows one X window, the box's, and keeps it" \
    test "$(xsession_watched "$1" MapNotify | tr '\n' ' ')" = "$BOX "
}

# First run: look at the box, then Enter.
log="$artifacts/msgbox-enter.log"
step xsession_watch "$artifacts/msgbox-enter.windows"
step start_program "$log"
shot="$artifacts/msgbox.png"
step demo_wait_painted "$BOX" "$shot"
echo "$shot"
check "the failure is on standard error" grep -qx 'Error!: Render initialization failed' "$log"
check "the main window is never shown" \
  test -z "$(xdotool search --onlyvisible --name "^$(printf '%s' "$GLINTWORK_MAIN_TITLE" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$" 2>/dev/null || true)"
eval "$(xdotool getwindowgeometry --shell "$BOX" | sed 's/^/BOX_/')"
check "the box is centred across the screen" test $((BOX_X + BOX_WIDTH / 2 - 640)) -ge -1 -a $((BOX_X + BOX_WIDTH / 2 - 640)) -le 1
check "the box is wide enough for its line and no wider than it needs" between "$BOX_WIDTH" 150 330
check "the box has room for one line of text above its button" between "$BOX_HEIGHT" 70 100
check "the exclamation icon is drawn (yellow)" greater "$(image_red_over_blue "$shot")" 0.01
check "the text and the button are drawn (dark ink)" between "$(image_dark_fraction "$shot")" 0.01 0.3
step xsession_focus "$BOX"
xdotool key Return
demo_wait_exit
check "Enter ends the program with exit code 0" test "$DEMO_STATUS" -eq 0
check_one_window "$artifacts/msgbox-enter.windows" Enter

# Second run: a click on OK, the middle of the button centred at the bottom.
log="$artifacts/msgbox-click.log"
step xsession_watch "$artifacts/msgbox-click.windows"
step start_program "$log"
step demo_wait_painted "$BOX" "$artifacts/msgbox-click.png"
step xsession_geometry "$BOX"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 8 - 13)) click 1
demo_wait_exit
check "a click on OK ends the program with exit code 0" test "$DEMO_STATUS" -eq 0
check_one_window "$artifacts/msgbox-click.windows" click

if [ "$failed" -ne 0 ]; then
  for log in "$artifacts"/msgbox-*.log; do
    echo "$(basename "$log") (its call trace left out):"
    grep -v '^trace: ' "$log" | sed 's/^/  | /'
  done
fi
checks_summary
