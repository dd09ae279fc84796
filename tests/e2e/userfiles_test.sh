#!/usr/bin/env bash
# Files the user hands over that are not files to read, end to end: the built
# program under a private Xvfb, with real X input. A FIFO (which nothing writes)
# and a link to /dev/zero named as the mesh on the command line or dropped on the
# main window, and, in the shader's place for F5, a FIFO, a link to /dev/zero, a
# file that includes itself, thirty doubling macros and 5,000 nested parentheses:
# each ends in one box that says what is wrong, and the program goes on drawing
# and answering its keys. While a box is up its owner is disabled and takes no
# drop. Names the ANSI code page cannot say (bytes that are not UTF-8, a '\' in a
# name) open from the command line and by a drop. At start-up, a FIFO in a
# catalogue file's place or the shader's gives the "Error!" box at once.
# Each case's seconds from input to box and the program's peak memory (VmHWM)
# are written to the artifact folder's userfiles-measures.txt.
# Usage: userfiles_test.sh <folder with glintwork, data/, hlsl/> <artifact folder> [xdnd_drop]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$here/../../scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/demo.sh
source "$here/../../scripts/lib/demo.sh"
# shellcheck source=../../scripts/lib/image.sh
source "$here/../../scripts/lib/image.sh"
bin=$(cd "$1" && pwd)
artifacts=$(mkdir -p "$2" && cd "$2" && pwd)
xdnd_drop=${3:-$bin/xdnd_drop}
rm -f "$artifacts"/files-*.png "$artifacts"/files-*.log
measures=$artifacts/userfiles-measures.txt
: >"$measures"

# shellcheck source=checks.sh
source "$here/checks.sh"

# The program's folder, with shaders of its own that the cases replace.
work=$(mktemp -d -t glintwork-userfiles.XXXXXX)
ln -s "$bin/glintwork" "$work/glintwork"
ln -s "$bin/data" "$work/data"
mkdir "$work/hlsl" "$work/meshes"
cp "$bin"/hlsl/blinnphong.* "$work/hlsl/"
good_psh=$(cat "$bin/hlsl/blinnphong.psh")

DEMO_PID=
cleanup() {
  demo_stop
  xsession_stop
  rm -rf "$work"
}
trap cleanup EXIT

meshes=$work/meshes
mkfifo "$meshes/fifo.ply"
ln -s /dev/zero "$meshes/zero.ply"
triangle='ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n'
# shellcheck disable=SC2059
printf "$triangle" >"$meshes/a\\b.ply"
latin1=$(printf '%s/d\xe9j\xe0.ply' "$meshes")
# shellcheck disable=SC2059
printf "$triangle" >"$latin1"

shot() {  # shot <name>: the main window's client area
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$DEMO_MAIN" || return 1
  xsession_screenshot "$artifacts/files-$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "$artifacts/files-$1.png"
}

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$DEMO_PID/status"; }

# Waits for the box titled $1, keeps its picture, notes the seconds since $3 (a
# date +%s.%N) with the program's peak memory under case $2, and answers Return.
answer_box() {  # answer_box <caption> <case> <started>
  local box geometry deadline=$((SECONDS + 30))
  box=$(xsession_window "$1" "$DEMO_PID" "$DEMO_LOG") || return 1
  awk -v a="$3" -v b="$(date +%s.%N)" -v c="$2" -v kb="$(peak_kb)" \
    'BEGIN { printf "%-44s %6.2f s  %7.0f MB peak\n", c, b - a, kb / 1024 }' >>"$measures"
  sleep 0.5  # the layer paints the box once it is mapped
  until geometry=$(xdotool getwindowgeometry --shell "$box" 2>/dev/null); do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
    box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
  done
  (
    eval "$geometry"
    xsession_screenshot "$artifacts/files-box-$2.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  )
  xsession_focus "$box"
  xdotool key Return
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the box did not go on Return" >&2
  return 1
}

# After a box: the program still draws what it drew ($2, a picture) and answers key 5.
still_running() {  # still_running <case> <picture before>
  if ! kill -0 "$DEMO_PID" 2>/dev/null; then
    check "$1: the program still runs after its box" false
    return 1
  fi
  step demo_wait_drawn 0 "" 3
  local kept
  kept=$(shot "$1")
  check "$1: the program still draws what it drew" test "$(image_difference "$2" "$kept")" -eq 0
  step xsession_focus "$DEMO_MAIN"
  step demo_key 5
  check "$1: the program still answers its keys" greater "$(image_difference "$kept" "$(shot "$1-key-5")")" 1000
  step demo_key 1
  check "$1: the program is still running" kill -0 "$DEMO_PID"
}

drop() {  # drop <file>: over the main window's client area, as a file manager would
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$DEMO_MAIN" || return 1
  xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT / 4))
  "$xdnd_drop" "$DEMO_MAIN" "$1"
}

xsession_start
cd "$work"

# The catalogue's first mesh, as every case starts.
demo_launch "$artifacts/files-start.log" ""
step demo_wait_drawn 0 "" 3
catalogue=$(shot catalogue)
demo_stop

# Meshes that are no files to read, named on the command line.
for kind in fifo:pipe zero:device; do
  name=${kind%%:*} what=${kind#*:}
  started=$(date +%s.%N)
  demo_launch "$artifacts/files-$name.log" "" "$meshes/$name.ply"
  step answer_box "Cannot open mesh" "mesh $name.ply, command line" "$started"
  check "$name.ply: one box saying it is a $what" \
    test "$(grep -cxF "Cannot open mesh: the file is not a regular file: it is a $what" "$DEMO_LOG")" -eq 1
  still_running "mesh-$name" "$catalogue"
  demo_stop
done

# Dropped: the FIFO gives its box, and while the box is up the main window is
# disabled: a second drop is not taken (no second box, the mesh stays).
demo_launch "$artifacts/files-drop.log" ""
step demo_wait_drawn 0 "" 3
started=$(date +%s.%N)
step drop "$meshes/fifo.ply"
box=$(xsession_window "Cannot open mesh" "$DEMO_PID" "$DEMO_LOG")
mark=$(demo_mark)
step drop "$meshes/zero.ply" || true  # a disabled window does not take it
sleep 1
check "drop: no drop is taken while the box is up" \
  test "$(tail -c +"$((mark + 1))" "$DEMO_LOG" | grep -c 'DispatchMessageW: .* 0x0233$' || true)" -eq 0
step answer_box "Cannot open mesh" "mesh fifo.ply, dropped" "$started"
check "drop: one box for the FIFO" test "$(grep -c '^Cannot open mesh: ' "$DEMO_LOG")" -eq 1
still_running "drop-fifo" "$catalogue"
# Names outside UTF-8 and with a '\' open when dropped.
mark=$(demo_mark)
step drop "$latin1"
step demo_wait_drawn "$mark" 0x0233 3
check "drop: a name that is not UTF-8 opens (no box)" test "$(grep -c '^Cannot open mesh: ' "$DEMO_LOG")" -eq 1
check "drop: the dropped triangle is drawn" greater "$(image_difference "$catalogue" "$(shot drop-latin1)")" 1000
mark=$(demo_mark)
step drop "$meshes/a\\b.ply"
step demo_wait_drawn "$mark" 0x0233 3
check "drop: a name with a backslash opens (no box)" test "$(grep -c '^Cannot open mesh: ' "$DEMO_LOG")" -eq 1
demo_stop

for case in latin1 backslash; do
  name=$latin1
  [ $case = latin1 ] || name="$meshes/a\\b.ply"
  demo_launch "$artifacts/files-names-$case.log" "" "$name"
  step demo_wait_drawn 0 "" 3
  check "command line: the $case name opens (no box)" \
    test "$(grep -c '^Cannot open mesh: ' "$DEMO_LOG" || true)" -eq 0
  check "command line: the $case name's triangle is drawn" \
    greater "$(image_difference "$catalogue" "$(shot "names-$case")")" 1000
  demo_stop
done

# The pixel shader replaced, then F5: one box each, the old shaders kept.
deep=$(printf '%5000s' '' | tr ' ' '(')1.0$(printf '%5000s' '' | tr ' ' ')')
macros=$(echo '#define A0 1.0'; for i in $(seq 1 30); do echo "#define A$i (A$((i - 1))+A$((i - 1)))"; done)
demo_launch "$artifacts/files-f5.log" ""
step demo_wait_drawn 0 "" 3
for case in fifo zero self macros deep; do
  rm -f "$work/hlsl/blinnphong.psh"
  case $case in
    fifo) mkfifo "$work/hlsl/blinnphong.psh"; says="the file is not a regular file: it is a pipe" ;;
    zero) ln -s /dev/zero "$work/hlsl/blinnphong.psh"; says="the file is not a regular file: it is a device" ;;
    self) printf '#include "blinnphong.psh"\n%s\n' "$good_psh" >"$work/hlsl/blinnphong.psh"
      says="#include nested more than 32 deep" ;;
    macros) printf '%s\n%s\n' "$macros" "$good_psh" | sed 's/return \(.*\);$/return \1 * A30;/' \
      >"$work/hlsl/blinnphong.psh"; says="expands to more than 1000000 tokens" ;;
    deep) printf '%s\nstatic const float deep = %s;\n' "$good_psh" "$deep" >"$work/hlsl/blinnphong.psh"
      says="nest more than 4000 deep" ;;
  esac
  step xsession_focus "$DEMO_MAIN"
  started=$(date +%s.%N)
  xdotool key F5
  step answer_box "Shaders not rebuilt" "shader $case, F5" "$started"
  check "F5 $case: the box says \"$says\"" grep -qF "$says" "$DEMO_LOG"
  still_running "f5-$case" "$catalogue"
done
check "F5: one box for each case" test "$(grep -c '^Shaders not rebuilt: ' "$DEMO_LOG")" -eq 5
demo_stop
rm -f "$work/hlsl/blinnphong.psh"
printf '%s\n' "$good_psh" >"$work/hlsl/blinnphong.psh"

# At start-up: a FIFO in a catalogue file's place, or in the shader's, gives the
# start-up box at once instead of a program that never shows a window.
rm "$work/data"
mkdir "$work/data"
for mesh in "$bin"/data/*.ply; do ln -s "$mesh" "$work/data/"; done
for case in catalogue shader; do
  if [ $case = catalogue ]; then
    rm "$work/data/dragon_vrip_res3.ply"
    mkfifo "$work/data/dragon_vrip_res3.ply"
  else
    rm "$work/data/dragon_vrip_res3.ply"
    ln -s "$bin/data/dragon_vrip_res3.ply" "$work/data/"
    rm "$work/hlsl/blinnphong.psh"
    mkfifo "$work/hlsl/blinnphong.psh"
  fi
  unset_sdl=()
  for name in $(compgen -e); do
    case $name in SDL_*) unset_sdl+=(-u "$name") ;; esac
  done
  DEMO_LOG=$artifacts/files-startup-$case.log
  started=$(date +%s.%N)
  env "${unset_sdl[@]}" SDL_VIDEODRIVER=x11 GLINTWORK_TRACE=user32 ./glintwork >"$DEMO_LOG" 2>&1 &
  DEMO_PID=$!
  step answer_box "Error!" "start-up, $case file a FIFO" "$started"
  check "start-up with a FIFO for a $case file: the start-up box" \
    grep -qxF "Error!: Render initialization failed" "$DEMO_LOG"
  demo_wait_exit
  check "start-up with a FIFO for a $case file: the program ends after the box" test "$DEMO_STATUS" -eq 0
done

cat "$measures"
checks_summary
