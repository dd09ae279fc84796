#!/usr/bin/env bash
# The end-to-end harness's own helpers fail on what they cannot measure or do: a
# comparison given something that is not a number, an image measure given a
# picture that is not there (or that ImageMagick refuses), the keyboard focus
# asked for a window that cannot take it, a step that does not complete. Each must
# fail and say which on standard error; beside each, the same helper given what it
# needs must succeed, so the failures are the inputs' doing. The X server takes
# every connection, and ending the window manager does not hang on the manager.
# Usage: harness_test.sh <scratch folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$here/../../scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/image.sh
source "$here/../../scripts/lib/image.sh"
# shellcheck source=../../scripts/lib/wm.sh
source "$here/../../scripts/lib/wm.sh"
# shellcheck source=checks.sh
source "$here/checks.sh"
scratch=$1
rm -rf "$scratch"
mkdir -p "$scratch"

# expect <pass|fail> <what stderr must name, "" for nothing> <command...>: runs the
# command and checks its status and what it said.
expect() {
  local want=$1 named=$2 status=0
  shift 2
  "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  if [ "$want" = pass ]; then
    check "$* succeeds" test "$status" -eq 0
  else
    check "$* fails" test "$status" -ne 0
    check "$* prints no value" test ! -s "$scratch/out"
  fi
  [ "$named" = - ] || check "$* says $named" grep -qF -- "$named" "$scratch/err"
}

# Comparisons: a number, possibly with a fraction or an exponent, is compared as a
# number; anything else fails.
while read -r want named function values; do
  # shellcheck disable=SC2086  # the values are words
  expect "$want" "$named" "$function" $values
done <<'EOF'
pass - greater 1000 999
pass - greater 1.5e3 999
pass - greater .25 0.2
fail - greater 9 10
fail 'abc' greater abc 1000
fail '12px' greater 12px 10
fail '1000x' greater 2000 1000x
pass - less -0.5 0
fail 'n/a' less n/a 1
pass - between 0.3 0.02 0.5
fail - between 0.6 0.02 0.5
fail 'nan' between nan 0 1
EOF
expect fail "'' is not a number" greater "" 1000

# Image measures: pictures that are there, and pictures that are not.
convert -size 40x30 xc:white "$scratch/white.png"
convert -size 40x30 xc:white -fill black -draw 'rectangle 0,0 19,29' "$scratch/half.png"
convert -size 40x30 xc:red "$scratch/red.png"
convert -size 30x30 xc:white "$scratch/square.png"
printf 'not a picture\n' >"$scratch/text.png"
missing=$scratch/never-taken.png
expect pass - image_mean "$scratch/white.png"
check "a white picture's mean is 1" test "$(image_mean "$scratch/white.png")" = 1
check "half of the half-black picture is dark" test "$(image_dark_fraction "$scratch/half.png")" = 0.5
check "a red picture is redder than blue" greater "$(image_red_over_blue "$scratch/red.png")" 0.9
check "a picture differs from itself in no pixel" test "$(image_difference "$scratch/white.png" "$scratch/white.png")" = 0
check "the half-black picture differs from white in 600 pixels" \
  test "$(image_difference "$scratch/white.png" "$scratch/half.png")" = 600
for measure in image_mean image_dark_fraction image_red_over_blue; do
  expect fail "$missing" "$measure" "$missing"
  expect fail "$scratch/text.png" "$measure" "$scratch/text.png"
done
expect fail "$missing" image_difference "$missing" "$scratch/white.png"
expect fail "$missing" image_difference "$scratch/white.png" "$missing"
expect fail "$scratch/square.png" image_difference "$scratch/white.png" "$scratch/square.png"
# The pattern every "the picture changed" check has: a screenshot never taken fails it.
# (In a subshell: the check made to fail counts only there.)
check_line=$(check "the picture changed" greater "$(image_difference "$missing" "$missing" 2>/dev/null)" 1000 2>/dev/null)
check "a check on a difference of missing pictures reports FAILED" test "$check_line" = "FAILED: the picture changed"

# A step that does not complete ends the run, naming it.
status=0
out=$( (step false) 2>&1) || status=$?
check "a failed step ends the run" test "$status" -ne 0
check "a failed step is named" grep -qF "the step 'false' did not complete" <<<"$out"

# The keyboard focus: a shown window takes it; a window that is gone, and one that
# exists but is not shown, cannot, and the helper says so instead of going on.
trap 'wm_stop; xsession_stop' EXIT
unset DISPLAY WAYLAND_DISPLAY
step xsession_start 640x480
xlogo -geometry 100x100+10+10 &
logo=$!
shown=$(xsession_window xlogo "$logo")
expect pass - xsession_focus "$shown"
xlogo -geometry 100x100+200+10 -title hidden &
hidden_pid=$!
hidden=$(xsession_window hidden "$hidden_pid")
xdotool windowunmap --sync "$hidden"
expect fail "$hidden" xsession_focus "$hidden"
kill "$logo"
wait "$logo" 2>/dev/null || true
expect fail "$shown" xsession_focus "$shown"
expect fail "$shown" xsession_geometry "$shown"
kill "$hidden_pid"
wait "$hidden_pid" 2>/dev/null || true

# The X server takes every connection while its clients come and go: three clients
# at a time, each connecting and leaving 100 times, and none is refused (a server
# that resets when its last client leaves refused a few in every hundred).
refused() {
  local n=0 i
  for i in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 || n=$((n + 1)); done
  echo "$n"
}
refusals=$( (refused & refused & refused & wait) | awk '{ n += $1 } END { print n }')
check "no connection of 300 is refused (refused: $refusals)" test "$refusals" -eq 0

# Ending the window manager ends it whatever it is doing. Neither manager can be
# trusted to end on SIGTERM (xfwm4 can deadlock in its handler, openbox can sleep
# through the signal), and a test's clean-up that waits for one waits for ever. A
# stopped manager, which no SIGTERM ends either, stands in for one: wm_stop must
# end it at once (after 10 s the check's own guard kills it).
for manager in openbox xfwm4; do
  missing=
  for program in "$manager" dbus-daemon; do
    command -v "$program" >/dev/null || missing+=" $program"
  done
  if [ -n "$missing" ]; then
    echo "skipped: ending $manager (not installed:$missing)"
    continue
  fi
  step wm_start "$manager"
  stuck=$WM_PID
  kill -STOP "$stuck"
  (sleep 10; kill -KILL "$stuck") >/dev/null 2>&1 &
  guard=$!
  started=$SECONDS
  wm_stop
  took=$((SECONDS - started))
  kill "$guard" 2>/dev/null || true
  wait "$guard" 2>/dev/null || true
  check "wm_stop ends $manager when no SIGTERM would (in ${took} s)" test "$took" -lt 5
  check "$manager is gone" test ! -e "/proc/$stuck"
done

checks_summary
