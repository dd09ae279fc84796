#!/usr/bin/env bash
# The view features of the built program under a private Xvfb with real X input:
# F12 saves the back buffer under the first free glintwork-NNNN.png, and the file
# shows the window's picture; a left-button drag and a wheel step move the camera
# and Home brings back the starting picture exactly; saving the pixel program
# rebuilds the pair with no key (a broken save shows its status in the caption,
# no box, and keeps the running pair); F5 rebuilds the shaders from a changed
# source (with the panel's current values) and, from a broken one, shows one box
# with the compiler's messages and keeps the running pair. It runs in a
# copy of the program's folder ($1), so the build's hlsl/ stays as it is; pictures
# and the program's output are kept in the artifact folder ($2). Every check waits
# for frames drawn after its input (scripts/lib/demo.sh), never for a fixed time.
# Usage: view_test.sh [--wm NAME] <folder with glintwork, data/, hlsl/> <artifact folder>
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
if [ "${1:-}" = --wm ]; then  # a window manager frames the windows (wm.sh)
  wm=$2
  shift 2
fi
bin=$1
artifacts=$2
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# shellcheck source=checks.sh
source "$here/checks.sh"

run=$(mktemp -d -t glintwork-view.XXXXXX)
DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  wm_stop
  load_stop
  xsession_stop
  rm -rf "$run"
}
trap cleanup EXIT
cp -r "$bin/glintwork" "$bin/hlsl" "$bin/data" "$run/"
xsession_start
[ -z "$wm" ] || { wm_start "$wm" || exit 1; }
load_start "${GLINTWORK_TEST_LOAD:-0}"
cd "$run"
log="$artifacts/glintwork-view.log"
step demo_launch "$log"
main=$DEMO_MAIN
step demo_wait_drawn 0 "" 3
step xsession_focus "$main"

shot() {  # shot <name>: the main window's client area
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$main" && xsession_screenshot "$artifacts/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "$artifacts/$1.png"
}
# The normalised root-mean-square difference (0..1) of PNGs $1 and $2, the first
# shown on white as a viewer shows it and scaled to the size of the second as
# Present scales the back buffer.
scaled_difference() {
  local size out status=0
  size=$(identify -format '%wx%h' "$2") || return 1
  convert "$1" -background white -alpha remove -alpha off -resize "${size}!" "$artifacts/scaled.png" || return 1
  out=$(compare -metric RMSE "$artifacts/scaled.png" "$2" null: 2>&1) || status=$?
  if [ "$status" -gt 1 ]; then
    echo "scaled_difference: compare failed on $1 and $2: $out" >&2
    return 1
  fi
  sed 's/.*(\(.*\))/\1/' <<<"$out"
}

start=$(shot start)

# F12: the first free name; an existing picture is never overwritten.
echo "an earlier picture" >glintwork-0001.png
step demo_key F12
check "F12 leaves an existing glintwork-0001.png alone" test "$(cat glintwork-0001.png)" = "an earlier picture"
check "F12 writes glintwork-0002.png" test -s glintwork-0002.png
cp glintwork-0002.png "$artifacts/saved-0002.png"
check "the picture is a 640 x 480 PNG, the back buffer" \
  test "$(identify -format '%m %wx%h' glintwork-0002.png 2>/dev/null)" = "PNG 640x480"
check "the picture is opaque, as the window shows it (the marker too)" \
  grep -qix true <<<"$(identify -format '%[opaque]' glintwork-0002.png)"
same=$(scaled_difference glintwork-0002.png "$start")
echo "the picture scaled to the window differs from it by $same (RMS)"
check "the picture shows what the window shows" less "$same" 0.03
step demo_key F12
check "the next F12 writes glintwork-0003.png with the same pixels" \
  test "$(image_difference glintwork-0002.png glintwork-0003.png)" = 0

# A drag with the left button turns the view; the capture keeps it going when the
# pointer leaves the window, and the release ends it.
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
xdotool mousemove $((MAIN_X + MAIN_WIDTH / 2)) $((MAIN_Y + MAIN_HEIGHT / 2))
mark=$(demo_mark)
xdotool mousedown 1
step demo_wait_drawn "$mark" 0x0201 0
mark=$(demo_mark)
xdotool mousemove $((MAIN_X + MAIN_WIDTH / 2 + 60)) $((MAIN_Y + MAIN_HEIGHT / 2 + 20))
step demo_wait_drawn "$mark" 0x0200 2
turned=$(shot turned)
mark=$(demo_mark)
xdotool mousemove $((MAIN_X + MAIN_WIDTH + 40)) $((MAIN_Y + MAIN_HEIGHT / 2 + 20))
step demo_wait_drawn "$mark" 0x0200 2
beyond=$(shot turned-beyond-the-window)
mark=$(demo_mark)
xdotool mouseup 1
step demo_wait_drawn "$mark" 0x0202 2
check "a drag turns the view" greater "$(image_difference "$start" "$turned")" 1000
check "the drag goes on outside the window while the button is held" \
  greater "$(image_difference "$turned" "$beyond")" 1000
released=$(shot released)
mark=$(demo_mark)
xdotool mousemove $((MAIN_X + MAIN_WIDTH / 2)) $((MAIN_Y + MAIN_HEIGHT / 2))
step demo_wait_drawn "$mark" 0x0200 2
check "moving without the button turns nothing" test "$(image_difference "$released" "$(shot moved-freely)")" = 0

# A wheel step forward brings the camera nearer: the mesh grows.
mark=$(demo_mark)
xdotool click 4
step demo_wait_drawn "$mark" 0x020a 2
nearer=$(shot wheel-nearer)
check "a wheel step changes the picture" greater "$(image_difference "$released" "$nearer")" 1000
check "a step forward makes the mesh larger" \
  greater "$(image_dark_fraction "$nearer")" "$(image_dark_fraction "$released")"

# Home: the starting picture, pixel for pixel.
step demo_key Home
home=$(shot home)
check "Home restores the starting picture exactly" test "$(image_difference "$start" "$home")" = 0

# Saving the pixel program rebuilds the pair with no key pressed: the mesh turns
# green. The program looks at its sources a few times a second and builds once
# they have settled, so the check waits for the new program and frames after it.
wait_rebuilt() {  # wait_rebuilt <mark>: a pixel program made after the mark, then 2 frames
  local deadline=$((SECONDS + 30))
  until { tail -c +"$(($1 + 1))" "$log" || true; } | grep -q '^trace: d3d9: CreatePixelShader\b'; do
    [ $SECONDS -lt $deadline ] || { echo "no rebuild after the save" >&2; return 1; }
    kill -0 "$DEMO_PID" 2>/dev/null || return 1
    sleep 0.05
  done
  demo_wait_drawn "$(demo_mark)" "" 2
}
wait_status() {  # wait_status: the caption shows a failed build's status
  local deadline=$((SECONDS + 30))
  until [[ "$(xdotool getwindowname "$main")" == "$GLINTWORK_MAIN_TITLE — "* ]]; do
    [ $SECONDS -lt $deadline ] || { echo "no status in the caption" >&2; return 1; }
    sleep 0.05
  done
}
image_green_over_red() { image_measure image_green_over_red "$1" convert "$1" -format '%[fx:mean.g - mean.r]' info:; }
# Saves standard input as shader file $1 the way many editors do: written beside it,
# then renamed over it, so the program never reads a half-written file (a write in
# place is truncated first, and on a busy machine the empty file can stand longer
# than the program's settling time, which then builds it).
save_shader() {
  cat >"$1.saving"
  mv -f "$1.saving" "$1"
}
cp hlsl/blinnphong.psh "$run/built.psh"
mark=$(demo_mark)
save_shader hlsl/blinnphong.psh <<'EOF'
// A flat green, saved while the program runs.
float4 ambientIC;
float4 diffuseIC;
float4 specularIC;

float4 Main(float3 Normal : TEXCOORD0) : COLOR
{
    return float4(0.0, 0.6, 0.0, 1.0) + 0.0 * float4(Normal, 0.0) + 0.0 * (ambientIC + diffuseIC + specularIC);
}
EOF
step wait_rebuilt "$mark"
green=$(shot saved-green)
check "a saved pixel program is drawn with no key" greater "$(image_difference "$home" "$green")" 1000
check "the saved program's green shows" greater "$(image_green_over_red "$green")" 0.01
check "a good build leaves the title alone" test "$(xdotool getwindowname "$main")" = "$GLINTWORK_MAIN_TITLE"
mark=$(demo_mark)
printf 'float4 Main(float3 n : TEXCOORD0) : COLOR {\n  return float4(n, 1.0)\n}\n' | save_shader hlsl/blinnphong.psh
step wait_status
status=$(xdotool getwindowname "$main")
echo "the caption after a broken save: $status"
check "a broken save puts the compiler's first error in the caption" \
  grep -Eq ' — blinnphong\.psh\([0-9]+,[0-9]+\): error' <<<"$status"
check "a broken save opens no box" \
  test "$({ tail -c +"$((mark + 1))" "$log" || true; } | grep -c '^trace: user32: MessageBoxW:')" = 0
check "a broken save's messages go to standard error" \
  grep -Eq '^hlsl.blinnphong\.psh\([0-9]+,[0-9]+\): error' < <(tail -c +"$((mark + 1))" "$log")
step demo_wait_drawn "$(demo_mark)" "" 2
check "a broken save keeps the running pair" test "$(image_difference "$green" "$(shot saved-broken)")" = 0
mark=$(demo_mark)
save_shader hlsl/blinnphong.psh <"$run/built.psh"
step wait_rebuilt "$mark"
check "the next good build takes the status away" test "$(xdotool getwindowname "$main")" = "$GLINTWORK_MAIN_TITLE"
check "the program as built draws the starting picture again" \
  test "$(image_difference "$start" "$(shot saved-back)")" = 0

# F5 with a changed pixel program: a flat diffuse colour, its constant declared
# first so it lands in another register. The panel's diffuse red must reach it.
step demo_click_control "$IDC_DIFFUSE"
step demo_set_trackbar "$IDC_RED" 1
step demo_set_trackbar "$IDC_INTENSITY" 1
step xsession_focus "$main"
lit=$(shot diffuse-red)
f5mark=$(demo_mark)
save_shader hlsl/blinnphong.psh <<'EOF'
// A flat diffuse colour, for the rebuild test.
float4 diffuseIC;
float4 ambientIC;
float4 specularIC;

float4 Main(float3 Normal : TEXCOORD0) : COLOR
{
    return float4(diffuseIC.rgb + 0.0 * Normal, 1.0);
}
EOF
step demo_key F5
flat=$(shot rebuilt-flat)
check "F5 draws the changed program" greater "$(image_difference "$lit" "$flat")" 1000
check "the rebuilt program gets the panel's diffuse red" \
  greater "$(image_red_over_blue "$flat")" "$(awk -v m="$(image_dark_fraction "$start")" 'BEGIN { print m / 2 }')"
check "F5 shows no box when the programs compile" \
  test "$({ tail -c +"$((f5mark + 1))" "$log" || true; } | grep -c '^Shaders not rebuilt')" = 0

# F5 with a broken vertex program: one box with the compiler's messages, also on
# standard error, and the running pair goes on drawing.
printf 'float4 Main(float4 p : POSITION) : POSITION {\n  return p\n}\n' | save_shader hlsl/blinnphong.vsh
mark=$(demo_mark)
xdotool key F5
# The box, once asked for, either stands on the screen until it is answered or (where
# the layer cannot draw it) has already returned and frames follow it.
box=
boxed=0
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ] && kill -0 "$DEMO_PID" 2>/dev/null; do
  after=$({ tail -c +"$((mark + 1))" "$log" || true; } | sed -n '/^trace: user32: MessageBoxW:/,$p')
  if [ -n "$after" ]; then
    boxed=1
    box=$(xdotool search --onlyvisible --name '^Shaders not rebuilt$' 2>/dev/null | head -n 1 || true)
    [ -z "$box" ] || break
    grep -q '^trace: d3d9: Present: ' <<<"$after" && break
  fi
  sleep 0.05
done
check "a broken program asks for a box" test "$boxed" = 1
errors=$({ tail -c +"$((mark + 1))" "$log" || true; } | grep -v '^trace: ' || true)
echo "$errors" | sed 's/^/  | /'
check "the compiler's messages name the file, line and column" \
  grep -Eq '^hlsl.blinnphong\.vsh\([0-9]+,[0-9]+\): error' <<<"$errors"
check "one box" test "$({ tail -c +"$((mark + 1))" "$log" || true; } | grep -c '^trace: user32: MessageBoxW:')" = 1
if [ "$boxed" = 1 ] && [ -n "$wm" ]; then
  # Under a manager the box belongs to the main window and is modal for it.
  [ -n "$box" ] || box=$(xsession_window "Shaders not rebuilt" "$DEMO_PID" "$log") || box=
  check "the box is transient for the main window" \
    test "$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')" = "$(printf '0x%x' "$main")"
  check "the box is modal" grep -qx _NET_WM_STATE_MODAL <(wm_atoms "$box" _NET_WM_STATE)
fi
if [ -n "$box" ]; then
  echo "the box stands on the screen; Return answers it"
  step xsession_focus "$box"
  xdotool key Return
fi
step demo_wait_drawn "$mark" 0x0101 3
step xsession_focus "$main"
step demo_wait_drawn "$(demo_mark)" "" 3
kept=$(shot broken-kept)
check "the running pair stays after a failed rebuild" test "$(image_difference "$flat" "$kept")" = 0

step demo_close "$main"
demo_wait_exit
check "the program still ends with exit code 0" test "$DEMO_STATUS" -eq 0

checks_summary "$log"
