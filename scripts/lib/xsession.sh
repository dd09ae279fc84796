# Helpers for driving Glintwork under a private Xvfb with real X input (xdotool)
# and measuring screenshots (ImageMagick). Sourced by scripts/run, tests/e2e, the
# layer's X input test and the Wine tests.
#
# The program runs with the layer's call trace on (GLINTWORK_TRACE=1): a step that
# sends input waits until the program has dispatched the input's message and
# presented frames after it, so a screenshot taken then shows what the input did
# however slowly the machine runs.

# Starts Xvfb on a free display with a screen of $1 (WIDTHxHEIGHT, 1280x800 when
# not given) and exports DISPLAY; xsession_stop ends it. The server must answer
# with that screen before this returns; a server that does not is stopped and
# another started (three tries). Its output is kept in $XSESSION_LOG until
# xsession_stop.
xsession_start() {
  local size=${1:-1280x800} attempt fifo display geometry tries
  XSESSION_LOG=$(mktemp -t glintwork-xvfb.XXXXXX)
  for attempt in 1 2 3; do
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >>"$XSESSION_LOG" 2>&1 &
    XSESSION_XVFB_PID=$!
    display=
    read -r display <"$fifo" || true
    rm -f "$fifo"
    if [ -n "$display" ]; then
      export DISPLAY=":$display"
      unset WAYLAND_DISPLAY XAUTHORITY
      tries=0
      geometry=
      while [ $tries -lt 50 ] && kill -0 "$XSESSION_XVFB_PID" 2>/dev/null; do
        geometry=$(xdotool getdisplaygeometry 2>/dev/null || true)
        [ "$geometry" = "${size/x/ }" ] && return 0
        sleep 0.1
        tries=$((tries + 1))
      done
      echo "xsession: Xvfb on :$display did not answer as expected (attempt $attempt, geometry '$geometry')" >&2
    else
      echo "xsession: Xvfb did not start (attempt $attempt)" >&2
    fi
    xsession_stop_server
  done
  echo "xsession: no usable Xvfb; its output:" >&2
  cat "$XSESSION_LOG" >&2
  return 1
}

xsession_stop_server() {
  if [ -n "${XSESSION_XVFB_PID:-}" ]; then
    kill "$XSESSION_XVFB_PID" 2>/dev/null || true
    wait "$XSESSION_XVFB_PID" 2>/dev/null || true
    XSESSION_XVFB_PID=
  fi
}

xsession_stop() {
  xsession_stop_server
  [ -z "${XSESSION_LOG:-}" ] || rm -f "$XSESSION_LOG"
  XSESSION_LOG=
}

# Says what is known when the program's window does not come: whether the program
# ($1, a process id) still runs, what it was asked to use ($XSESSION_ASKED), what
# it wrote ($2, a file, may be empty; the call trace left out), whether the X
# server still answers, and the windows it has.
xsession_report() {
  local pid=$1 log=${2:-}
  if kill -0 "$pid" 2>/dev/null; then
    echo "xsession: the program (pid $pid) is still running" >&2
  else
    echo "xsession: the program (pid $pid) has ended" >&2
  fi
  [ -z "${XSESSION_ASKED:-}" ] || echo "xsession: it was asked to use $XSESSION_ASKED" >&2
  if [ -n "$log" ] && [ -s "$log" ]; then
    echo "xsession: the program wrote (its call trace left out):" >&2
    grep -v '^trace: ' "$log" | sed 's/^/  | /' >&2
  fi
  if xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "xsession: $DISPLAY answers; its named windows:" >&2
    local id
    for id in $(xdotool search --name '.' 2>/dev/null); do
      echo "  $id '$(xdotool getwindowname "$id" 2>/dev/null || true)'" >&2
    done
  else
    echo "xsession: $DISPLAY no longer answers; Xvfb wrote:" >&2
    sed 's/^/  | /' "$XSESSION_LOG" >&2
  fi
}

# The X window whose title is exactly $1, waiting up to 30 s for it to appear. With
# a process id ($2) it stops waiting as soon as that process ends; on failure it
# reports (see xsession_report, $3 is the program's log file).
xsession_window() {
  local title=$1 pid=${2:-} log=${3:-} id="" deadline=$((SECONDS + 30)) pattern
  pattern="^$(printf '%s' "$title" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$"
  while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ -z "$id" ]; then
    echo "xsession: no window titled '$title'" >&2
    [ -z "$pid" ] || xsession_report "$pid" "$log"
    return 1
  fi
  echo "$id"
}

# Gives window $1 the keyboard focus and waits (up to 5 s) until it has it.
xsession_focus() {
  local tries=0
  xdotool windowfocus "$1"
  while [ "$(xdotool getwindowfocus 2>/dev/null || true)" != "$1" ] && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
}

# Sets X, Y, WIDTH, HEIGHT to window $1's position and size on the screen.
xsession_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# The dialog font's base units in pixels (across, down); dialog units are a quarter
# of the first and an eighth of the second. demo_launch measures the program's.
XSESSION_DIALOG_BASE_X=6 XSESSION_DIALOG_BASE_Y=13

# Screen position of dialog-unit point ($2, $3) in dialog window $1, rounded as
# MapDialogRect rounds.
xsession_dialog_point() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$1"
  echo "$((X + ($2 * XSESSION_DIALOG_BASE_X * 2 + 4) / 8)) $((Y + ($3 * XSESSION_DIALOG_BASE_Y * 2 + 8) / 16))"
}

# Writes a PNG of the screen region X Y WIDTH HEIGHT ($2..$5) to $1.
xsession_screenshot() {
  import -window root -crop "${4}x${5}+${2}+${3}" +repage "$1"
}

# The fraction (0..1) of pixels of PNG $1 darker than 10 % grey.
image_dark_fraction() {
  convert "$1" -colorspace Gray -threshold 10% -negate -format '%[fx:mean]' info:
}

# The mean brightness (0..1) of PNG $1.
image_mean() {
  convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# The number of pixels in which PNGs $1 and $2 differ.
image_difference() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# How much redder than blue PNG $1 is: its mean red minus its mean blue (-1..1).
# Grey and white parts weigh nothing either way.
image_red_over_blue() {
  convert "$1" -format '%[fx:mean.r - mean.b]' info:
}

# Starts N busy processes ($1) that compete with the program for the processors
# until load_stop: the timing a loaded machine gives.
LOAD_PIDS=()
load_start() {
  local i
  for ((i = 0; i < $1; i++)); do
    yes >/dev/null &
    LOAD_PIDS+=($!)
  done
}

load_stop() {
  local pid
  for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${LOAD_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  LOAD_PIDS=()
}

# Glintwork's two windows.
GLINTWORK_MAIN_TITLE="[Interactive Demo Application] - Glintwork"
GLINTWORK_PANEL_TITLE="Illumination settings"

# Starts ./glintwork from the current folder on the private X server, whatever the
# caller's SDL_* variables ask for (every one is set aside; SDL's X11 driver is
# asked for), with its output in file $1 (on the terminal too, without the call
# trace, when $2 is "show") and the further arguments on its command line. Waits for its two windows and measures the dialog
# font; sets DEMO_PID, DEMO_LOG, DEMO_MAIN and DEMO_PANEL. When the failure lies
# with the display rather than the program (the X server stopped answering, or the
# program or SDL could not open it), the server and the program are started once
# more.
demo_launch() {
  local log=$1 show=${2:-} attempt unset=() aside=() name args=("${@:3}")
  for name in $(compgen -e); do
    case $name in SDL_*) unset+=(-u "$name") aside+=("$name=${!name}") ;; esac
  done
  DEMO_LOG=$log
  for attempt in 1 2; do
    XSESSION_ASKED="DISPLAY=$DISPLAY SDL_VIDEODRIVER=x11"
    [ ${#aside[@]} -eq 0 ] || XSESSION_ASKED+=" (the caller's ${aside[*]} set aside)"
    if [ "$show" = show ]; then
      env "${unset[@]}" SDL_VIDEODRIVER=x11 GLINTWORK_TRACE=1 ./glintwork "${args[@]}" \
        > >(tee "$log" | grep --line-buffered -v '^trace: ') 2>&1 &
    else
      env "${unset[@]}" SDL_VIDEODRIVER=x11 GLINTWORK_TRACE=1 ./glintwork "${args[@]}" >"$log" 2>&1 &
    fi
    DEMO_PID=$!
    if DEMO_MAIN=$(xsession_window "$GLINTWORK_MAIN_TITLE" "$DEMO_PID" "$log") &&
      DEMO_PANEL=$(xsession_window "$GLINTWORK_PANEL_TITLE" "$DEMO_PID" "$log"); then
      demo_measure_dialog_font
      return
    fi
    kill "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
    DEMO_PID=
    if [ "$attempt" -eq 1 ] &&
      { ! xdotool getdisplaygeometry >/dev/null 2>&1 ||
        grep -Eq "no display could be opened|x11 not available" "$log"; }; then
      echo "xsession: the display failed, not the program; starting both again" >&2
      xsession_stop
      xsession_start || return 1
      continue
    fi
    return 1
  done
}

# The panel's dialog base units, from the size the layer gave its first group box
# ("Transform settings", 175 x 74 dialog units) as the trace reports it.
demo_measure_dialog_font() {
  local size width height
  size=$(sed -n 's/^trace: user32: CreateWindowExW: class "Button" style 0x50000007 \([0-9]*x[0-9]*\)$/\1/p' \
    "$DEMO_LOG" | head -n 1)
  if [ -z "$size" ]; then
    echo "xsession: the trace names no group box; dialog points assume ${XSESSION_DIALOG_BASE_X} x ${XSESSION_DIALOG_BASE_Y} base units" >&2
    return
  fi
  width=${size%x*} height=${size#*x}
  XSESSION_DIALOG_BASE_X=$(((width * 4 * 2 + 175) / (175 * 2)))
  XSESSION_DIALOG_BASE_Y=$(((height * 8 * 2 + 74) / (74 * 2)))
}

# Where the program's output ends now: the mark from which demo_wait_drawn looks.
demo_mark() {
  stat -c %s "$DEMO_LOG"
}

# Waits until, in the program's output after mark $1, the program has dispatched a
# message $2 (as the trace writes it, 0x0101 for WM_KEYUP; "" for none) and then
# presented $3 frames (2 when not given). A generous 60 s bound; on failure says
# what was missing and fails.
demo_wait_drawn() {
  local mark=$1 message=$2 frames=${3:-2} deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    # awk reads from a process substitution, not a pipe: when it stops early, tail's
    # SIGPIPE would fail a pipeline under the callers' pipefail.
    if awk -v message="$message" -v frames="$frames" '
        BEGIN { seen = (message == "") }
        !seen && /^trace: user32: DispatchMessageW: / && $NF == message { seen = 1; next }
        seen && /^trace: d3d9: Present: / && ++drawn >= frames { exit }
        END { exit !(seen && drawn >= frames) }' < <(tail -c +"$((mark + 1))" "$DEMO_LOG"); then
      return 0
    fi
    kill -0 "$DEMO_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "xsession: no $frames frames drawn after message ${message:-(none)} (the program $(kill -0 "$DEMO_PID" 2>/dev/null && echo runs || echo has ended))" >&2
  return 1
}

# Input that waits for its effect to be drawn: a click at dialog-unit point ($2, $3)
# of dialog window $1; a key ($1) pressed and released, pressed, or released.
demo_click_dialog() {
  local mark point
  point=$(xsession_dialog_point "$1" "$2" "$3")
  mark=$(demo_mark)
  # shellcheck disable=SC2086
  xdotool mousemove $point click 1
  demo_wait_drawn "$mark" 0x0202
}

demo_key() {
  local mark
  mark=$(demo_mark)
  xdotool key "$1"
  demo_wait_drawn "$mark" 0x0101
}

demo_keydown() {
  local mark
  mark=$(demo_mark)
  xdotool keydown "$1"
  demo_wait_drawn "$mark" 0x0100
}

demo_keyup() {
  local mark
  mark=$(demo_mark)
  xdotool keyup "$1"
  demo_wait_drawn "$mark" 0x0101
}

# Drags in dialog window $1 from dialog-unit point ($2, $3) to ($4, $5); each of
# press, move and release is handled before the next is sent.
demo_drag_dialog() {
  local from to mark
  from=$(xsession_dialog_point "$1" "$2" "$3")
  to=$(xsession_dialog_point "$1" "$4" "$5")
  # shellcheck disable=SC2086
  xdotool mousemove $from
  mark=$(demo_mark)
  xdotool mousedown 1
  demo_wait_drawn "$mark" 0x0201 0 || return 1
  mark=$(demo_mark)
  # shellcheck disable=SC2086
  xdotool mousemove $to
  demo_wait_drawn "$mark" 0x0200 0 || return 1
  mark=$(demo_mark)
  xdotool mouseup 1
  demo_wait_drawn "$mark" 0x0202
}

# Dialog-unit rows (centre y) of the panel's trackbars, and their ends in x. A
# trackbar's thumb starts at its left end, its position 1.
DU_INTENSITY_Y=129; DU_RED_Y=150; DU_GREEN_Y=171; DU_BLUE_Y=185; DU_SPEED_Y=38
DU_TRACK_LEFT=62; DU_TRACK_RIGHT=174; DU_SPEED_LEFT=110; DU_SPEED_RIGHT=181

# Drags the trackbar thumb on row $2 of panel $1 from the left end to x ($3).
demo_set_trackbar() {
  demo_drag_dialog "$1" "$DU_TRACK_LEFT" "$2" "$3" "$2"
}

# What a person would try first: a diffuse colour and its intensity, a strong
# specular highlight, the light set moving, then mesh 5.
demo_play_session() {
  local main=$1 panel=$2
  demo_click_dialog "$panel" 112 111 &&          # Diffuse
    demo_set_trackbar "$panel" "$DU_RED_Y" 150 &&
    demo_set_trackbar "$panel" "$DU_GREEN_Y" 110 &&
    demo_set_trackbar "$panel" "$DU_BLUE_Y" 80 &&
    demo_set_trackbar "$panel" "$DU_INTENSITY_Y" "$DU_TRACK_RIGHT" &&
    demo_click_dialog "$panel" 166 111 &&        # Specular
    demo_set_trackbar "$panel" "$DU_RED_Y" "$DU_TRACK_RIGHT" &&
    demo_set_trackbar "$panel" "$DU_GREEN_Y" "$DU_TRACK_RIGHT" &&
    demo_set_trackbar "$panel" "$DU_BLUE_Y" "$DU_TRACK_RIGHT" &&
    demo_set_trackbar "$panel" "$DU_INTENSITY_Y" 150 &&
    demo_click_dialog "$panel" 69 53 &&          # Y Axis
    demo_drag_dialog "$panel" "$DU_SPEED_LEFT" "$DU_SPEED_Y" 125 "$DU_SPEED_Y" &&
    xsession_focus "$main" &&
    demo_key 5
}

# Screenshot of both windows side by side into $1.
demo_screenshot() {
  local main=$1 panel=$2 out=$3 X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$main"
  local x0=$X y0=$Y
  xsession_geometry "$panel"
  local x1=$((X + WIDTH)) y1=$((Y + HEIGHT))
  [ "$Y" -lt "$y0" ] && y0=$Y
  xsession_geometry "$main"
  [ $((Y + HEIGHT)) -gt "$y1" ] && y1=$((Y + HEIGHT))
  xsession_screenshot "$out" "$x0" "$y0" $((x1 - x0)) $((y1 - y0))
}

# Closes the main window the way a person would (Alt+F4 while it has the focus).
demo_close() {
  xsession_focus "$1"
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
