# The demo driver: starts Glintwork on the private X server (scripts/lib/xserver.sh,
# sourced first) and sends it real X input as a person would, each input waiting
# until the program has handled it and drawn frames after it. Sourced by
# scripts/run, the end-to-end tests and the Wine differential test.
#
# The program runs with the layer's call trace on (GLINTWORK_TRACE=1), and the
# driver reads three kinds of its lines: where each window was created (so a click
# on a panel control lands on that control, wherever the template puts it), which
# message was dispatched to which window, and each frame presented. The patterns
# below are the one place that knows the trace's wording.
DEMO_TRACE_CREATED='^trace: user32: CreateWindowExW: created '
DEMO_TRACE_DISPATCHED='^trace: user32: DispatchMessageW: '
DEMO_TRACE_PRESENTED='^trace: d3d9: Present: '

# Glintwork's two windows. The main window's caption is its title, or names the
# file opened on the command line with its size ("torus.ply — 1,152 vertices,
# 1,152 faces"); either may carry a failed shader build's status behind it.
GLINTWORK_MAIN_TITLE="[Interactive Demo Application] - Glintwork"
GLINTWORK_MAIN_PATTERN='^(\[Interactive Demo Application\] - Glintwork|.* [0-9,]+ vertices, [0-9,]+ faces)( .*)?$'
GLINTWORK_PANEL_TITLE="Illumination settings"

# The panel's control ids, read from the program's own resource header.
demo_resource_header="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/ui/resource.h"
eval "$(sed -n 's/^#define \(IDC_[A-Z_]*\) \([0-9][0-9]*\)$/\1=\2/p' "$demo_resource_header")"

# Starts ./glintwork (or the command in the array DEMO_COMMAND, such as an installed
# launcher) from the current folder on the private X server, whatever the
# caller's SDL_* variables ask for (every one is set aside; SDL's X11 driver is
# asked for), with its output in file $1 (on the terminal too, without the call
# trace, when $2 is "show") and the further arguments on its command line. Waits
# for its two windows; sets DEMO_PID, DEMO_LOG, DEMO_MAIN and DEMO_PANEL (X
# windows) and DEMO_MAIN_HWND (the main window's handle in the trace).
demo_launch() {
  local log=$1 show=${2:-} unset=() aside=() name args=("${@:3}")
  for name in $(compgen -e); do
    case $name in SDL_*) unset+=(-u "$name") aside+=("$name=${!name}") ;; esac
  done
  DEMO_LOG=$log
  XSESSION_ASKED="DISPLAY=$DISPLAY SDL_VIDEODRIVER=x11"
  [ ${#aside[@]} -eq 0 ] || XSESSION_ASKED+=" (the caller's ${aside[*]} set aside)"
  if [ "$show" = show ]; then
    env "${unset[@]}" SDL_VIDEODRIVER=x11 GLINTWORK_TRACE=1 "${DEMO_COMMAND[@]:-./glintwork}" "${args[@]}" \
      > >(tee "$log" | grep --line-buffered -v '^trace: ') 2>&1 &
  else
    env "${unset[@]}" SDL_VIDEODRIVER=x11 GLINTWORK_TRACE=1 "${DEMO_COMMAND[@]:-./glintwork}" "${args[@]}" >"$log" 2>&1 &
  fi
  DEMO_PID=$!
  if DEMO_MAIN=$(xsession_window "$GLINTWORK_MAIN_TITLE" "$DEMO_PID" "$log" "$GLINTWORK_MAIN_PATTERN") &&
    DEMO_PANEL=$(xsession_window "$GLINTWORK_PANEL_TITLE" "$DEMO_PID" "$log"); then
    DEMO_MAIN_HWND=$(demo_created | awk '$3 == "\"myWindowClass\"" { print $1; exit }')
    if [ -z "$DEMO_MAIN_HWND" ]; then
      echo "demo: the trace names no window of class myWindowClass" >&2
      return 1
    fi
    return 0
  fi
  demo_stop
  return 1
}

# Ends the program demo_launch started, if it still runs, and forgets it.
demo_stop() {
  if [ -n "${DEMO_PID:-}" ]; then
    kill "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
  fi
  DEMO_PID=
}

# The windows the program has created so far, one line each:
#   <handle> class <name> id <n> parent <handle> at <x>,<y> <width>x<height>
# (a class name in quotes, an atom as #n; the position in the parent's client
# area).
demo_created() {
  sed -n "s/${DEMO_TRACE_CREATED}//p" "$DEMO_LOG"
}

# Sets CX, CY, CW, CH to the screen rectangle of the panel's control with id $1:
# the panel's client area on the screen plus where the control was created in it.
demo_control() {
  local X Y WIDTH HEIGHT WINDOW SCREEN rect
  rect=$(demo_created | awk -v id="$1" '
      $3 == "#32770" { dialog[$1] = 1 }
      $5 == id && ($7 in dialog) { split($9, at, ","); split($10, size, "x"); r = at[1] " " at[2] " " size[1] " " size[2] }
      END { if (r != "") print r }')
  if [ -z "$rect" ]; then
    echo "demo: the trace names no panel control with id $1" >&2
    return 1
  fi
  xsession_geometry "$DEMO_PANEL" || return 1
  read -r CX CY CW CH <<<"$rect"
  CX=$((X + CX)) CY=$((Y + CY))
}

# Where the program's output ends now: the mark from which demo_wait_drawn looks.
demo_mark() {
  stat -c %s "$DEMO_LOG"
}

# Waits until, in the program's output after mark $1, the program has dispatched a
# message $2 (as the trace writes it, 0x0101 for WM_KEYUP; "" for none) and then
# presented $3 frames (2 when not given). With a window handle ($4) the first such
# message must go to that window: when it goes to another, it fails at once and
# says which. A generous 60 s bound; on failure says what was missing and fails.
demo_wait_drawn() {
  local mark=$1 message=$2 frames=${3:-2} window=${4:-} deadline=$((SECONDS + 60)) status elsewhere
  while [ $SECONDS -lt $deadline ]; do
    # awk reads from a process substitution, not a pipe: when it stops early, tail's
    # SIGPIPE would fail a pipeline under the callers' pipefail.
    status=0
    elsewhere=$(awk -v dispatched="$DEMO_TRACE_DISPATCHED" -v presented="$DEMO_TRACE_PRESENTED" \
      -v message="$message" -v window="$window" -v frames="$frames" '
        BEGIN { seen = (message == "") }
        !seen && $0 ~ dispatched && $NF == message {
          if (window != "" && $(NF - 1) != window) { print $(NF - 1); wrong = 1; exit }
          seen = 1; next
        }
        seen && $0 ~ presented && ++drawn >= frames { exit }
        END { if (wrong) exit 2; exit !(seen && drawn >= frames) }' \
      < <(tail -c +"$((mark + 1))" "$DEMO_LOG")) || status=$?
    [ "$status" -eq 0 ] && return 0
    if [ "$status" -eq 2 ]; then
      echo "demo: message $message went to window $elsewhere ($(demo_created |
        awk -v h="$elsewhere" '$1 == h { print "class", $3, "id", $5; exit }')), not to $window" >&2
      return 1
    fi
    kill -0 "$DEMO_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "demo: no $frames frames drawn after message ${message:-(none)} (the program $(kill -0 "$DEMO_PID" 2>/dev/null && echo runs || echo has ended))" >&2
  return 1
}

# Input that waits for its effect to be drawn: a click on the middle of the panel's
# control with id $1; a key ($1) pressed and released, pressed, or released in the
# main window (which must have the keyboard focus: the key must reach it).
demo_click_control() {
  local mark CX CY CW CH
  demo_control "$1" || return 1
  mark=$(demo_mark)
  xdotool mousemove $((CX + CW / 2)) $((CY + CH / 2)) click 1
  demo_wait_drawn "$mark" 0x0202
}

demo_key() {
  local mark
  mark=$(demo_mark)
  xdotool key "$1"
  demo_wait_drawn "$mark" 0x0101 2 "$DEMO_MAIN_HWND"
}

demo_keydown() {
  local mark
  mark=$(demo_mark)
  xdotool keydown "$1"
  demo_wait_drawn "$mark" 0x0100 2 "$DEMO_MAIN_HWND"
}

demo_keyup() {
  local mark
  mark=$(demo_mark)
  xdotool keyup "$1"
  demo_wait_drawn "$mark" 0x0101 2 "$DEMO_MAIN_HWND"
}

# Drags with the left button from screen point ($1, $2) to ($3, $4); each of press,
# move and release is handled before the next is sent.
demo_drag() {
  local mark
  xdotool mousemove "$1" "$2"
  mark=$(demo_mark)
  xdotool mousedown 1
  demo_wait_drawn "$mark" 0x0201 0 || return 1
  mark=$(demo_mark)
  xdotool mousemove "$3" "$4"
  demo_wait_drawn "$mark" 0x0200 0 || return 1
  mark=$(demo_mark)
  xdotool mouseup 1
  demo_wait_drawn "$mark" 0x0202
}

# Drags the thumb of the panel's trackbar with id $1 from its lowest position (where
# every trackbar of the panel starts, and where choosing a term puts the colour
# and intensity trackbars back) to the share $2 (0..1) of its travel; 1 is the
# highest position. A horizontal trackbar lays out its thumb as comctl32 does: 11
# px wide, its left edge 8 px in from the control's at the lowest position and 8
# px in from the right end at the highest, 2 to 23 px from the top.
demo_set_trackbar() {
  local CX CY CW CH from
  demo_control "$1" || return 1
  from=$((CX + 8 + 5))
  demo_drag "$from" $((CY + 12)) \
    "$(awk -v from="$from" -v travel=$((CW - 16 - 11)) -v share="$2" 'BEGIN { printf "%d", from + travel * share + 0.5 }')" \
    $((CY + 12))
}

# What a person would try first: a diffuse colour and its intensity, a strong
# specular highlight, the light set moving, then mesh 5.
demo_play_session() {
  local main=$1
  demo_click_control "$IDC_DIFFUSE" &&
    demo_set_trackbar "$IDC_RED" 0.8 &&
    demo_set_trackbar "$IDC_GREEN" 0.45 &&
    demo_set_trackbar "$IDC_BLUE" 0.15 &&
    demo_set_trackbar "$IDC_INTENSITY" 1 &&
    demo_click_control "$IDC_SPECULAR" &&
    demo_set_trackbar "$IDC_RED" 1 &&
    demo_set_trackbar "$IDC_GREEN" 1 &&
    demo_set_trackbar "$IDC_BLUE" 1 &&
    demo_set_trackbar "$IDC_INTENSITY" 0.8 &&
    demo_click_control "$IDC_AXIS_Y" &&
    demo_set_trackbar "$IDC_SPEED" 0.2 &&
    xsession_focus "$main" &&
    demo_key 5
}

# Waits (up to 30 s) until the layer has painted window $1 (a dialog or a message
# box): its X window is black until the layer first draws into it, and its face is
# light. Leaves its screenshot in $2. Fails at once when the window is gone. Needs
# scripts/lib/image.sh.
demo_wait_painted() {
  # shellcheck disable=SC2034  # WINDOW and SCREEN are set by xsession_geometry too
  local X Y WIDTH HEIGHT WINDOW SCREEN mean deadline=$((SECONDS + 30))
  while [ $SECONDS -lt $deadline ]; do
    xsession_geometry "$1" || return 1
    xsession_screenshot "$2" "$X" "$Y" "$WIDTH" "$HEIGHT" || return 1
    mean=$(image_mean "$2") || return 1
    awk -v m="$mean" 'BEGIN { exit !(m > 0.7) }' && return 0
    sleep 0.1
  done
  echo "demo: window $1 was not painted within 30 s" >&2
  return 1
}

# Screenshot of both windows side by side into $3 (main window $1, panel $2).
demo_screenshot() {
  local main=$1 panel=$2 out=$3 X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$main" || return 1
  local x0=$X y0=$Y
  xsession_geometry "$panel" || return 1
  local x1=$((X + WIDTH)) y1=$((Y + HEIGHT))
  [ "$Y" -lt "$y0" ] && y0=$Y
  xsession_geometry "$main" || return 1
  [ $((Y + HEIGHT)) -gt "$y1" ] && y1=$((Y + HEIGHT))
  xsession_screenshot "$out" "$x0" "$y0" $((x1 - x0)) $((y1 - y0))
}

# Closes the main window the way a person would (Alt+F4 while it has the focus).
demo_close() {
  xsession_focus "$1" || return 1
  xdotool key alt+F4
}

# Waits (up to 30 s) for the program to end and sets DEMO_STATUS to its exit
# status (124 when it had to be ended).
demo_wait_exit() {
  DEMO_STATUS=0
  for _ in $(seq 1 300); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$DEMO_PID" 2>/dev/null; then
    kill "$DEMO_PID"
    DEMO_STATUS=124
  fi
  wait "$DEMO_PID" || DEMO_STATUS=$?
  DEMO_PID=
}
