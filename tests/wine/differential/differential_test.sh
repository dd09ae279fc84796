#!/usr/bin/env bash
# The program against a real Win32 / Direct3D 9 / D3DX 9: the Windows build
# (x86_64, mingw-w64) runs under Wine and the Linux build on the layer, one after the
# other on one private Xvfb, each from a run folder of its own holding data/ and the
# test shader pair (hlsl/: the program's vertex stage and a pixel stage with the same
# lighting that Wine 8's HLSL compiler can translate), and both get the same X input:
# the diffuse and specular terms given colours and intensities with the panel, the
# light left still, mesh 5 chosen with a key. Then what the two drew is compared: the
# windows' rectangles and those of the panel's controls, the panel's picture and the
# main picture, within tolerances that Wine's own drawing justifies. Rectangles,
# pictures and logs stay in the artifact folder.
# Usage: differential_test.sh <folder with glintwork and data/> <Windows build folder>
#        <Wine tests build folder> <artifact folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../../.." && pwd)
bin=$(cd "${1:?usage: differential_test.sh <bin> <windows build> <wine tests build> <artifacts>}" && pwd)
windows_build_dir=$2
wine_tests_dir=$3
artifacts=$4
# shellcheck source=../../../scripts/lib/xserver.sh
source "$top/scripts/lib/xserver.sh"
# shellcheck source=../../../scripts/lib/demo.sh
source "$top/scripts/lib/demo.sh"
# shellcheck source=../../../scripts/lib/windows-build.sh
source "$top/scripts/lib/windows-build.sh"
# shellcheck source=../common.sh
source "$here/../common.sh"

# Tolerances. Rectangles: none; both place windows and controls by the same dialog
# base units and MapDialogRect rounding. Pictures: see the comparisons below.
RECT_TOLERANCE=0
# The main picture: the mean difference in grey levels (0-255) where something is
# drawn, and the largest share of pixels that may differ by more than a tenth. Wine
# and the layer draw the same picture but for a few pixels that differ by one grey
# level; half a pixel's offset gives over 1 grey level where drawn.
MAIN_MEAN_LIMIT=0.05
MAIN_PIXELS_LIMIT=0.0001
# The test shader's picture against the program's own shader's, both on the layer.
OWN_SHADER_MEAN_LIMIT=0.05
# The panel's picture: the mean difference over the whole client area and the same
# share. Both draw the text in Wine's Tahoma, but Wine's GDI and SDL_ttf advance its
# glyphs differently, and Wine's wider advances wrap two labels that fit on one line
# on the layer (as on Windows); with that the panels differ by 5.8 grey levels and in
# 2.5 % of the pixels. Rows 8 % too tight gave 14.7 and 10 %; one more label wrapped
# or moved adds about 1 and 0.2 %.
PANEL_MEAN_LIMIT=6.5
PANEL_PIXELS_LIMIT=0.027

fail() {
  echo "differential: $*" >&2
  exit 1
}
for tool in wine wineserver Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-deps installs it)"
done
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
rm -rf "${artifacts:?}"/*

# The Windows programs: glintwork.exe in the Windows build folder that
# scripts/check-windows-build uses, and the window reporter of the Wine tests'
# project; both are up to date already when the tests before this one ran.
windows_build "$windows_build_dir" x86_64 "$bin/data" || fail "the Windows build failed"
wine_tests_build "$wine_tests_dir" window_report >/dev/null || fail "the window reporter did not build"
wine_tests_dir=$(cd "$wine_tests_dir" && pwd)
window_report=$wine_tests_dir/bin/tools/window_report.exe

make_run_folder() {  # make_run_folder <folder> <program>
  mkdir -p "$1/hlsl"
  ln -sf "$2" "$1/"
  ln -sfn "$bin/data" "$1/data"
  cp "$top/hlsl/blinnphong.vsh" "$1/hlsl/"
  cp "$here/blinnphong.psh" "$1/hlsl/"
}
make_run_folder "$artifacts/run-wine" "$(cd "$windows_build_dir" && pwd)/bin/glintwork.exe"
make_run_folder "$artifacts/run-layer" "$bin/glintwork"
make_run_folder "$artifacts/run-layer-own-shaders" "$bin/glintwork"
cp "$top/hlsl/blinnphong.psh" "$artifacts/run-layer-own-shaders/hlsl/"

DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  wine_prefix_stop
  xsession_stop
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY
xsession_start 1280x1024 || fail "no private X server for the run"
start=$SECONDS
wine_prefix_start "$wine_tests_dir/prefix" "$artifacts/wineboot.log" || fail "no Wine prefix"
echo "differential: $(wine --version) ready in $((SECONDS - start)) s on $DISPLAY"

# --- Waiting for what an input did -------------------------------------------------
# On the layer the call trace tells when the program has handled the input and drawn
# frames after it (demo_wait_drawn). Wine tells nothing, so there the screen is
# watched: after an input that shows, until the picture has changed and then held
# still for three looks in a row (the light stands still, so only input changes it).
# A look is a checksum of the whole screen (xwd is fast; a PNG would not be).
SIDE=
screen_sum() {
  xwd -root -silent | md5sum
}

wine_settle() {  # wine_settle <checksum before the input, or "" when nothing must change>
  local before=$1 previous current steady=0 changed=0 deadline=$((SECONDS + 60))
  [ -n "$before" ] || changed=1
  previous=$(screen_sum)
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.1
    current=$(screen_sum)
    [ "$current" = "$before" ] || changed=1
    if [ "$current" = "$previous" ]; then
      steady=$((steady + 1))
      [ "$changed" -eq 1 ] && [ "$steady" -ge 3 ] && return 0
    else
      steady=0
    fi
    previous=$current
  done
  echo "differential: Wine's picture did not $([ "$changed" -eq 0 ] && echo change || echo settle) after the input" >&2
  return 1
}

# send <message the layer waits for> <shows: yes|no> <xdotool arguments...>
send() {
  local message=$1 shows=$2 mark before=""
  shift 2
  echo "$SIDE: xdotool $* (after $((SECONDS - start)) s)" >>"$artifacts/steps.log"
  if [ "$SIDE" = wine ]; then
    [ "$shows" = no ] || before=$(screen_sum)
    xdotool "$@"
    wine_settle "$before"
  else
    mark=$(demo_mark)
    xdotool "$@"
    demo_wait_drawn "$mark" "$message" 2
  fi
}

# --- The rectangles each side reports ------------------------------------------------
# One line a window, as window_report.exe prints them under Wine:
#   window main|panel <l t r b on the screen> client <l t r b on the screen>
#   control <id> <class> <l t r b in the panel's client area> state <n>
# On the layer the same come from the call trace (where each window was created and
# the panel moved to) and from the X windows, which are the client areas there.
layer_rects() {
  # shellcheck disable=SC2034  # xsession_geometry sets WINDOW and SCREEN too
  local log=$1 main_x11=$2 panel_x11=$3 X Y WIDTH HEIGHT WINDOW SCREEN created dialog main_line panel_move
  created=$(sed -n 's/^trace: user32: CreateWindowExW: created //p' "$log")
  main_line=$(awk '$3 == "\"myWindowClass\"" { print; exit }' <<<"$created")
  dialog=$(awk '$3 == "#32770" { print $1; exit }' <<<"$created")
  panel_move=$(sed -n "s/^trace: user32: MoveWindow: $dialog //p" "$log" | tail -n 1)
  [ -n "$main_line" ] && [ -n "$dialog" ] && [ -n "$panel_move" ] || return 1
  xsession_geometry "$main_x11"
  # created <handle> class <name> id <n> parent <handle> at <x>,<y> <w>x<h>
  awk -v cx="$X" -v cy="$Y" -v cw="$WIDTH" -v ch="$HEIGHT" '{
      split($9, at, ","); split($10, size, "x")
      printf "window main %d %d %d %d client %d %d %d %d\n", at[1], at[2], at[1] + size[1], at[2] + size[2],
        cx, cy, cx + cw, cy + ch }' <<<"$main_line"
  xsession_geometry "$panel_x11"
  awk -v cx="$X" -v cy="$Y" -v cw="$WIDTH" -v ch="$HEIGHT" '{
      split($1, at, ","); split($2, size, "x")
      printf "window panel %d %d %d %d client %d %d %d %d\n", at[1], at[2], at[1] + size[1], at[2] + size[2],
        cx, cy, cx + cw, cy + ch }' <<<"$panel_move"
  awk -v dialog="$dialog" '$7 == dialog {
      split($9, at, ","); split($10, size, "x"); class = $3; gsub("\"", "", class)
      printf "control %d %s %d %d %d %d state -\n", $5, class, at[1], at[2], at[1] + size[1], at[2] + size[2] }' \
    <<<"$created"
}

# Sets the screen rectangle of control $2 from rectangle file $1 into CL CT CR CB.
control_on_screen() {
  read -r CL CT CR CB < <(awk -v id="$2" '
      $1 == "window" && $2 == "panel" { x = $8; y = $9 }
      $1 == "control" && $2 == id { l = $4; t = $5; r = $6; b = $7 }
      END { print x + l, y + t, x + r, y + b }' "$1")
}

# --- The session ---------------------------------------------------------------------
IDC_DIFFUSE=1002 IDC_SPECULAR=1003 IDC_GREEN=1005 IDC_RED=1009 IDC_BLUE=1010
IDC_INTENSITY=1015
click_control() {  # click_control <rects> <id>
  control_on_screen "$1" "$2"
  send 0x0202 yes mousemove $(((CL + CR) / 2)) $(((CT + CB) / 2)) click 1
}
# Drags a trackbar's thumb from its start (position 1, at the left end) past the
# right end of the control: the highest position.
drag_to_end() {  # drag_to_end <rects> <id>
  local y
  control_on_screen "$1" "$2"
  y=$(((CT + CB) / 2))
  if [ "$SIDE" = wine ]; then
    # Wine handles the three in order; only their outcome is watched for.
    send 0x0202 yes mousemove $((CL + 13)) "$y" mousedown 1 mousemove $((CR + 30)) "$y" mouseup 1
  else
    send 0x0201 no mousemove $((CL + 13)) "$y" mousedown 1
    send 0x0200 no mousemove $((CR + 30)) "$y"
    send 0x0202 no mouseup 1
  fi
}
keys() {  # keys <key>...: each pressed and released in the window that has the focus
  local key
  for key in "$@"; do send 0x0101 yes key "$key"; done
}

# The panel's trackbars take the focus when dragged; keys then move them by the page
# (a fifth of the range): deterministic positions on both sides. The ambient term
# stays black, the light still.
play_session() {  # play_session <rects> <main X window>
  local rects=$1 main=$2
  click_control "$rects" "$IDC_DIFFUSE"
  drag_to_end "$rects" "$IDC_RED"                  # red 100
  drag_to_end "$rects" "$IDC_GREEN"
  keys Prior                                       # green 100 - 19 = 81
  drag_to_end "$rects" "$IDC_INTENSITY"            # diffuse (1, 0.81, 0) at intensity 1
  click_control "$rects" "$IDC_SPECULAR"
  drag_to_end "$rects" "$IDC_RED"
  drag_to_end "$rects" "$IDC_GREEN"
  drag_to_end "$rects" "$IDC_BLUE"
  drag_to_end "$rects" "$IDC_INTENSITY"
  keys Home Next                                   # specular white at intensity 1 + 199 = 200
  # Wine gives a window the keyboard focus only after a click on it: one on the
  # client area's background.
  # shellcheck disable=SC2046
  send 0x0202 no mousemove $(awk '$1 == "window" && $2 == "main" { print $8 + 20, $9 + 20 }' "$rects") click 1
  xsession_focus "$main"
  keys 5
}

capture() {  # capture <rects> <name>: the main and panel client areas as <name>-main.png, -panel.png
  local which
  for which in main panel; do
    # shellcheck disable=SC2046
    xsession_screenshot "$artifacts/$2-$which.png" $(awk -v w="$which" '$1 == "window" && $2 == w {
        print $8, $9, $10 - $8, $11 - $9 }' "$1")
  done
}

# --- Wine ----------------------------------------------------------------------------
SIDE=wine
wine_log="$artifacts/wine.log"
(cd "$artifacts/run-wine" && exec wine glintwork.exe) >"$wine_log" 2>&1 &
DEMO_PID=$!
wine_missing="(an 'Error!' window above means the program's start-up failed; run it with"
wine_missing+=" WINEDEBUG=err+d3dcompiler to see a shader's compile errors)"
main=$(xsession_window "$GLINTWORK_MAIN_TITLE" "$DEMO_PID" "$wine_log") || fail "Wine: no main window $wine_missing"
xsession_window "$GLINTWORK_PANEL_TITLE" "$DEMO_PID" "$wine_log" >/dev/null || fail "Wine: no panel $wine_missing"
wine_settle "" || fail "Wine: the windows did not settle"
wine "$window_report" 2>>"$wine_log" | tr -d '\r' >"$artifacts/wine-rects.txt" || fail "Wine: no window report"
play_session "$artifacts/wine-rects.txt" "$main" || fail "Wine: the session did not complete"
wine "$window_report" 2>>"$wine_log" | tr -d '\r' >"$artifacts/wine-rects.txt" || fail "Wine: no window report"
capture "$artifacts/wine-rects.txt" wine
echo "Wine's trackbars after the session (the specular term's):" \
  "$(awk '$1 == "control" && tolower($3) == "msctls_trackbar32" { printf "%s %s; ", $2, $9 }' "$artifacts/wine-rects.txt")"
# Closed as a person would (the main window has the focus); the server ends the rest.
xdotool key alt+F4
for _ in $(seq 1 100); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.1; done
wine_prefix_stop
wait "$DEMO_PID" 2>/dev/null || true
DEMO_PID=

# --- The layer -----------------------------------------------------------------------
# run_layer <run folder> <name>: the session on the layer; <name>-rects.txt,
# <name>-main.png, <name>-panel.png and <name>-messages.log (the trace left out).
run_layer() {
  SIDE=layer
  cd "$1"
  demo_launch "$artifacts/$2.log" || fail "layer: the program did not start"
  demo_wait_drawn 0 "" 3 || fail "layer: no frames"
  layer_rects "$DEMO_LOG" "$DEMO_MAIN" "$DEMO_PANEL" >"$artifacts/$2-rects.txt" ||
    fail "layer: the call trace does not say where the windows are"
  play_session "$artifacts/$2-rects.txt" "$DEMO_MAIN" || fail "layer: the session did not complete"
  capture "$artifacts/$2-rects.txt" "$2"
  kill "$DEMO_PID" 2>/dev/null || true
  wait "$DEMO_PID" 2>/dev/null || true
  DEMO_PID=
  cd "$artifacts"
  grep -v '^trace: ' "$2.log" >"$2-messages.log" || true
  rm -f "$2.log"
}
run_layer "$artifacts/run-layer" layer
# The same with the program's own pixel shader: the test shader must light as it does.
run_layer "$artifacts/run-layer-own-shaders" layer-own-shaders

# --- Comparisons ---------------------------------------------------------------------
# shellcheck source=../../e2e/checks.sh
source "$top/tests/e2e/checks.sh"
below() { numbers "$1" "$2" && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 <= b + 0) }'; }

# Rectangles: sizes, the panel against the main window, every control in creation
# order. Each line printed is "what: wine | layer".
rect_differences() {
  awk -v tol="$RECT_TOLERANCE" '
    function far(a, b) { return a - b > tol || b - a > tol }
    function report(what, w, l) { printf "%s: wine %s | layer %s\n", what, w, l; bad++ }
    FNR == 1 { side++ }
    $1 == "window" { for (i = 3; i <= 11; i++) win[side, $2, i] = $i }
    $1 == "control" { n[side]++; c = n[side]; id[side, c] = $2; cls[side, c] = tolower($3)
                      for (i = 4; i <= 7; i++) ctl[side, c, i] = $i }
    END {
      for (w = 1; w <= 2; w++) {
        name = w == 1 ? "main" : "panel"
        ow[1] = win[1, name, 5] - win[1, name, 3]; oh[1] = win[1, name, 6] - win[1, name, 4]
        ow[2] = win[2, name, 5] - win[2, name, 3]; oh[2] = win[2, name, 6] - win[2, name, 4]
        if (far(ow[1], ow[2]) || far(oh[1], oh[2])) report(name " window size", ow[1] "x" oh[1], ow[2] "x" oh[2])
        for (s = 1; s <= 2; s++) {
          cl[s] = win[s, name, 8] - win[s, name, 3]; ct[s] = win[s, name, 9] - win[s, name, 4]
          cw[s] = win[s, name, 10] - win[s, name, 8]; ch[s] = win[s, name, 11] - win[s, name, 9]
        }
        if (far(cl[1], cl[2]) || far(ct[1], ct[2]) || far(cw[1], cw[2]) || far(ch[1], ch[2]))
          report(name " client area (offset in the window, size)", cl[1] "," ct[1] " " cw[1] "x" ch[1],
                 cl[2] "," ct[2] " " cw[2] "x" ch[2])
      }
      for (s = 1; s <= 2; s++) {
        px[s] = win[s, "panel", 3] - win[s, "main", 5]; py[s] = win[s, "panel", 4] - win[s, "main", 4]
      }
      if (far(px[1], px[2]) || far(py[1], py[2]))
        report("panel against the main window top right", px[1] "," py[1], px[2] "," py[2])
      if (n[1] != n[2]) report("panel controls", n[1], n[2])
      for (c = 1; c <= n[1] && c <= n[2]; c++) {
        wr = ctl[1, c, 4] "," ctl[1, c, 5] "-" ctl[1, c, 6] "," ctl[1, c, 7]
        lr = ctl[2, c, 4] "," ctl[2, c, 5] "-" ctl[2, c, 6] "," ctl[2, c, 7]
        if (id[1, c] != id[2, c] || cls[1, c] != cls[2, c])
          report("control " c, id[1, c] " " cls[1, c], id[2, c] " " cls[2, c])
        else if (far(ctl[1, c, 4], ctl[2, c, 4]) || far(ctl[1, c, 5], ctl[2, c, 5]) ||
                 far(ctl[1, c, 6], ctl[2, c, 6]) || far(ctl[1, c, 7], ctl[2, c, 7]))
          report("control " c " (" id[1, c] " " cls[1, c] ")", wr, lr)
      }
      exit bad > 0
    }' "$artifacts/wine-rects.txt" "$artifacts/layer-rects.txt"
}
rect_report=$(rect_differences) && rects_agree=yes || rects_agree=no
[ -z "$rect_report" ] || printf '%s\n' "$rect_report" | sed 's/^/  /'
check "window and control rectangles agree within $RECT_TOLERANCE px" test "$rects_agree" = yes

# Pictures. The mean absolute difference in grey levels of two pictures, and the
# share of pixels that differ by more than a tenth in some channel.
mean_difference() {
  { compare -metric MAE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p' | awk '{ printf "%.3f", $1 * 255 }'
}
pixels_differing() {
  local count size
  count=$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true)
  size=$(identify -format '%w %h' "$1")
  awk -v c="$count" -v s="$size" 'BEGIN { split(s, d, " "); printf "%.5f", c / (d[1] * d[2]) }'
}
# The mean difference with the layer's picture shifted by (dx, dy) against Wine's,
# over box $5 (WxH+X+Y, a 2 px margin inside the picture).
shifted_difference() {  # shifted_difference <wine> <layer> <dx> <dy> <box>
  local w h x y
  IFS='x+' read -r w h x y <<<"$5"
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage "$artifacts/shift-a.png"
  convert "$2" -crop "${w}x${h}+$((x - $3))+$((y - $4))" +repage "$artifacts/shift-b.png"
  mean_difference "$artifacts/shift-a.png" "$artifacts/shift-b.png"
  rm -f "$artifacts/shift-a.png" "$artifacts/shift-b.png"
}
# What Wine drew on the white background (the mesh and the marker), as a box grown by
# 4 px and kept 2 px inside the picture: the part where placement shows.
drawn_box() {
  local w h bw bh bx by
  read -r w h < <(identify -format '%w %h' "$1")
  IFS='x+' read -r bw bh bx by < <(convert "$1" -fuzz 2% -format '%@\n' info:)
  awk -v w="$w" -v h="$h" -v bw="$bw" -v bh="$bh" -v bx="$bx" -v by="$by" 'BEGIN {
      l = bx - 4; t = by - 4; r = bx + bw + 4; b = by + bh + 4
      if (l < 2) l = 2; if (t < 2) t = 2; if (r > w - 2) r = w - 2; if (b > h - 2) b = h - 2
      printf "%dx%d+%d+%d\n", r - l, b - t, l, t }'
}

# Compares PNGs $1 and $2 over box $3 in place and with $2 shifted by a pixel each
# way; sets BEST (the shift that fits best, "dx dy"), IN_PLACE and NEAREST (the mean
# difference in place and at the best shift by a pixel) and SHIFTS (all of them).
compare_shifted() {
  local dx dy mean best_mean=""
  BEST="0 0" NEAREST="" SHIFTS=""
  for dy in -1 0 1; do
    for dx in -1 0 1; do
      mean=$(shifted_difference "$1" "$2" "$dx" "$dy" "$3")
      SHIFTS+="($dx $dy) $mean; "
      if [ -z "$best_mean" ] || awk -v a="$mean" -v b="$best_mean" 'BEGIN { exit !(a < b) }'; then
        BEST="$dx $dy" best_mean=$mean
      fi
      if [ "$dx $dy" = "0 0" ]; then
        IN_PLACE=$mean
      elif [ -z "$NEAREST" ] || awk -v a="$mean" -v b="$NEAREST" 'BEGIN { exit !(a < b) }'; then
        NEAREST=$mean
      fi
    done
  done
}
whole_box() {  # the picture $1 less a 2 px margin, as WxH+X+Y
  identify -format '%[fx:w-4]x%[fx:h-4]+2+2' "$1"
}

same_size() { test "$(identify -format '%wx%h' "$1")" = "$(identify -format '%wx%h' "$2")"; }
for which in main panel; do
  check "the $which pictures have the same size" same_size "wine-$which.png" "layer-$which.png"
done
if same_size wine-main.png layer-main.png; then
  # The layer's picture against Wine's in place and shifted by a pixel each way, over
  # what was drawn: in place it must fit best, and much better than a pixel off (half
  # a pixel off gives about half a pixel's difference).
  box=$(drawn_box wine-main.png)
  compare_shifted wine-main.png layer-main.png "$box"
  main_pixels=$(pixels_differing wine-main.png layer-main.png)
  echo "main picture: over the drawn box $box the mean difference is $IN_PLACE grey levels in place," \
    "$NEAREST at best a pixel off (shifts: $SHIFTS); $main_pixels of all pixels differ by more than 10 %"
  check "the main pictures line up (best shift 0 0)" test "$BEST" = "0 0"
  check "the main pictures differ by at most $MAIN_MEAN_LIMIT grey levels on average where drawn" \
    below "$IN_PLACE" "$MAIN_MEAN_LIMIT"
  check "in place they differ by at most a quarter of what a pixel's shift gives" \
    below "$IN_PLACE" "$(awk -v m="$NEAREST" 'BEGIN { print m / 4 }')"
  check "at most $MAIN_PIXELS_LIMIT of the main picture's pixels differ by more than 10 %" \
    below "$main_pixels" "$MAIN_PIXELS_LIMIT"
  compare wine-main.png layer-main.png main-difference.png 2>/dev/null || true
fi
if same_size wine-panel.png layer-panel.png; then
  compare_shifted wine-panel.png layer-panel.png "$(whole_box wine-panel.png)"
  panel_pixels=$(pixels_differing wine-panel.png layer-panel.png)
  echo "panel picture: mean difference $IN_PLACE grey levels in place, $NEAREST at best a pixel off" \
    "(shifts: $SHIFTS); $panel_pixels of the pixels differ by more than 10 %"
  check "the panel pictures line up (best shift 0 0)" test "$BEST" = "0 0"
  check "the panel pictures differ by at most $PANEL_MEAN_LIMIT grey levels on average" \
    below "$IN_PLACE" "$PANEL_MEAN_LIMIT"
  check "at most $PANEL_PIXELS_LIMIT of the panel picture's pixels differ by more than 10 %" \
    below "$panel_pixels" "$PANEL_PIXELS_LIMIT"
  compare wine-panel.png layer-panel.png panel-difference.png 2>/dev/null || true
  # Where they differ, control by control (Wine's rectangles), for the record.
  echo "panel picture, mean difference by control (Wine's rectangles):"
  while read -r _ id class l t r b _; do
    if [ $((r - l)) -le 0 ] || [ $((b - t)) -le 0 ]; then continue; fi
    echo "  $id $class ($l,$t)-($r,$b): $(shifted_difference wine-panel.png layer-panel.png 0 0 \
      "$((r - l))x$((b - t))+$l+$t")"
  done < <(grep '^control ' wine-rects.txt)
fi

# The test shader against the program's own, both on the layer: the same lighting
# up to rounding (Newton steps against the GPU's square root).
own_mean=$(shifted_difference layer-own-shaders-main.png layer-main.png 0 0 "$(drawn_box layer-own-shaders-main.png)")
own_pixels=$(pixels_differing layer-own-shaders-main.png layer-main.png)
echo "the test shader against the program's own: mean difference $own_mean grey levels where drawn," \
  "$own_pixels of the pixels differ by more than 10 %"
check "the test shader lights as the program's own (at most $OWN_SHADER_MEAN_LIMIT grey levels on average)" \
  below "$own_mean" "$OWN_SHADER_MEAN_LIMIT"
check "no pixel differs by more than 10 % between the test shader and the program's own" test "$own_pixels" = 0.00000

echo "differential: $passed passed, $failed failed in $((SECONDS - start)) s; pictures and rectangles in $artifacts"
[ "$failed" -eq 0 ]
