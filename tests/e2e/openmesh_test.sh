#!/usr/bin/env bash
# Opening the user's own mesh, end to end: the built program under a private Xvfb,
# given PLY files (in a folder whose name has a blank) on its command line and by
# drops on its main window through the X server's drag and drop (xdnd_drop), and
# driven with real X input. The opened mesh is drawn at once and the caption names
# the file and its size, key 1 goes back to the catalogue (and the title) and 9
# returns to it; a file the import refuses, a damaged one and one that is not PLY
# each give one box with plyinfo's reason, and the program goes on with the mesh
# (and the caption) it had. Screenshots are kept in the artifact folder ($2).
# Usage: openmesh_test.sh [--wm NAME] <folder with glintwork, data/, hlsl/> <artifact folder> [plyinfo [xdnd_drop]]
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
bin=$(cd "$1" && pwd)
artifacts=$(mkdir -p "$2" && cd "$2" && pwd)
plyinfo=${3:-$bin/plyinfo}
xdnd_drop=${4:-$bin/xdnd_drop}
rm -f "$artifacts"/open-*.png

# shellcheck source=checks.sh
source "$here/checks.sh"

work=$(mktemp -d -t glintwork-openmesh.XXXXXX)
DEMO_PID=
cleanup() {
  demo_stop
  wm_stop
  load_stop
  xsession_stop
  rm -rf "$work"
}
trap cleanup EXIT

# torus_ply NU NV: an ascii torus of NU x NV vertices in four-sided faces, tilted
# towards the camera, far from the view centre and 70 units across (the fit brings
# it to the 0.2 the camera frames).
torus_ply() {
  awk -v nu="$1" -v nv="$2" 'BEGIN {
    pi = 3.14159265358979; R = 30; r = 12; a = 0.6
    printf "ply\nformat ascii 1.0\ncomment a tilted torus\nelement vertex %d\n", nu * nv
    printf "property float x\nproperty float y\nproperty float z\n"
    printf "element face %d\nproperty list uchar int vertex_indices\nend_header\n", nu * nv
    for (i = 0; i < nu; i++) for (j = 0; j < nv; j++) {
      u = 2 * pi * i / nu; v = 2 * pi * j / nv
      x = (R + r * cos(v)) * cos(u); z = (R + r * cos(v)) * sin(u); y = r * sin(v)
      printf "%.5f %.5f %.5f\n", x + 100, y * cos(a) - z * sin(a) - 50, y * sin(a) + z * cos(a) + 7
    }
    for (i = 0; i < nu; i++) for (j = 0; j < nv; j++) {
      i1 = (i + 1) % nu; j1 = (j + 1) % nv
      printf "4 %d %d %d %d\n", i * nv + j, i * nv + j1, i1 * nv + j1, i1 * nv + j
    }
  }'
}

meshes="$work/my meshes"
mkdir -p "$meshes"
torus="$meshes/torus.ply"
torus_ply 48 24 >"$torus"
# The import refuses a face index outside the vertices; a body that ends early is
# damaged (the reader would end the catalogue's run); an image is not PLY.
header=$(head -n 10 "$torus")
{ sed 's/^element vertex 1152$/element vertex 3/; s/^element face 1152$/element face 1/' <<<"$header"
  printf '0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n'; } >"$meshes/refused.ply"
{ printf '%s\n' "$header"; sed -n 11,13p "$torus"; } >"$meshes/damaged.ply"
printf 'P6\n2 2\n255\n\0\0\0\0\0\0\0\0\0\0\0\0' >"$meshes/picture.ply"

caption() { xdotool getwindowname "$DEMO_MAIN"; }
torus_caption="torus.ply — 1,152 vertices, 1,152 faces"

shot() {  # shot <name>: the main window's client area
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$DEMO_MAIN" && xsession_screenshot "$artifacts/open-$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "$artifacts/open-$1.png"
}

# plyinfo's one line for a file that does not open as the user's mesh (its last line).
plyinfo_reason() {
  local out
  out=$("$plyinfo" "$1" 2>&1 || true)
  out=$(tail -n 1 <<<"$out")
  local prefix="  does not open as the user's mesh: "
  echo "${out#"$prefix"}"
}

# The box waits for its button: a person reads it and presses Return. Its picture,
# once painted, is kept as open-box-<name>.png; the box must be gone afterwards.
dismiss_box() {  # dismiss_box <name>
  local box
  box=$(xsession_window "Cannot open mesh" "$DEMO_PID" "$DEMO_LOG") || return 1
  demo_wait_painted "$box" "$artifacts/open-box-$1.png" || return 1
  xsession_focus "$box" || return 1
  xdotool key Return
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^Cannot open mesh$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the box did not go on Return" >&2
  return 1
}

xsession_start
[ -z "$wm" ] || { wm_start "$wm" || exit 1; }
load_start "${GLINTWORK_TEST_LOAD:-0}"
cd "$bin"

# Opened from the command line: drawn at once, 1 goes to the catalogue, 9 back.
step demo_launch "$artifacts/open-torus.log" "" "$torus"
step demo_wait_drawn 0 "" 3
opened=$(shot torus)
check "the opened file gives no box" test "$(grep -c '^Cannot open mesh: ' "$DEMO_LOG")" -eq 0
check "the opened mesh is drawn black on white" between "$(image_dark_fraction "$opened")" 0.02 0.5
check "the caption names the file and its size" test "$(caption)" = "$torus_caption"
step xsession_focus "$DEMO_MAIN"
step demo_key 1
catalogue=$(shot catalogue-1)
check "key 1 draws the catalogue's first mesh instead" greater "$(image_difference "$opened" "$catalogue")" 1000
check "key 1 brings back the title" test "$(caption)" = "$GLINTWORK_MAIN_TITLE"
step demo_key 9
back=$(shot back-9)
check "key 9 draws the opened mesh again, exactly" test "$(image_difference "$opened" "$back")" -eq 0
check "key 9 names the file again" test "$(caption)" = "$torus_caption"
demo_stop

# Files that cannot be used: one box with plyinfo's reason, and the program runs on
# with the mesh it had (at start-up, the catalogue's first).
for name in refused damaged picture; do
  file="$meshes/$name.ply"
  reason=$(plyinfo_reason "$file")
  step demo_launch "$artifacts/open-$name.log" "" "$file"
  step dismiss_box "$name"
  step demo_wait_drawn 0 "" 3
  kept=$(shot "$name")
  boxes=$(grep -c '^Cannot open mesh: ' "$DEMO_LOG" || true)
  check "$name: one box" test "$boxes" -eq 1
  check "$name: the box says plyinfo's reason ($reason)" grep -qxF "Cannot open mesh: $reason" "$DEMO_LOG"
  check "$name: the program still draws the mesh it had" test "$(image_difference "$catalogue" "$kept")" -eq 0
  check "$name: the caption stays the title" test "$(caption)" = "$GLINTWORK_MAIN_TITLE"
  step xsession_focus "$DEMO_MAIN"
  step demo_key 5
  check "$name: the program still answers its keys" greater "$(image_difference "$kept" "$(shot "$name-key-5")")" 1000
  check "$name: the program is still running" kill -0 "$DEMO_PID"
  demo_stop
done

# Dropped on the main window: a refused file changes nothing, the torus is drawn
# as when it came from the command line, and a damaged file after it leaves the
# torus in place.
drop() {  # drop <file>: over the main window's client area, as a file manager would
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$DEMO_MAIN" || return 1
  xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT / 4))
  "$xdnd_drop" "$DEMO_MAIN" "$1"
}
step demo_launch "$artifacts/open-drop.log" ""
step demo_wait_drawn 0 "" 3
mark=$(demo_mark)
step drop "$meshes/refused.ply"
step dismiss_box drop-refused
step demo_wait_drawn "$mark" 0x0233 3
check "drop: a refused file gives one box with plyinfo's reason" \
  test "$(grep -cxF "Cannot open mesh: $(plyinfo_reason "$meshes/refused.ply")" "$DEMO_LOG")" -eq 1
check "drop: the catalogue's mesh stays" test "$(image_difference "$catalogue" "$(shot drop-refused)")" -eq 0
check "drop: the caption stays the title" test "$(caption)" = "$GLINTWORK_MAIN_TITLE"
mark=$(demo_mark)
step drop "$torus"
step demo_wait_drawn "$mark" 0x0233 3
check "drop: the dropped torus is drawn as when opened from the command line" \
  test "$(image_difference "$opened" "$(shot drop-torus)")" -eq 0
mark=$(demo_mark)
step drop "$meshes/damaged.ply"
step dismiss_box drop-damaged
step demo_wait_drawn "$mark" 0x0233 3
check "drop: a damaged file gives one box with the reader's message" \
  test "$(grep -cxF "Cannot open mesh: $(plyinfo_reason "$meshes/damaged.ply")" "$DEMO_LOG")" -eq 1
check "drop: the torus it had stays" test "$(image_difference "$opened" "$(shot drop-damaged)")" -eq 0
check "drop: the caption still names the torus" test "$(caption)" = "$torus_caption"
check "drop: the program is still running" kill -0 "$DEMO_PID"
demo_stop

checks_summary
