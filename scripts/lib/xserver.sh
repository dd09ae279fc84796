# The private X server the program is run and looked at on: a Xvfb of its own
# (xsession_start / xsession_stop; a window manager on it is scripts/lib/wm.sh's),
# and what the tests ask of it through xdotool and
# ImageMagick's import: a window by its title, the keyboard focus, a window's
# geometry, a screenshot. Sourced by scripts/run, the end-to-end tests, the layer's
# X input tests and the Wine tests. Every function that cannot do what it is asked
# says so on standard error and fails.

# Starts Xvfb on a free display with a screen of $1 (WIDTHxHEIGHT, 1280x800 when
# not given) and exports DISPLAY; xsession_stop ends it. The server must answer
# with that screen before this returns. Its output is kept in $XSESSION_LOG until
# xsession_stop.
#
# -noreset: by default an X server resets itself whenever its last client leaves,
# and a client that connects during the reset is refused ("unable to open
# display"). The tests connect and leave all the time (every xdotool call), so
# without it a connection now and then failed: the window manager ended at start,
# the program said "x11 not available", xev found no display. A desktop's server
# always has clients and never resets this way.
xsession_start() {
  local size=${1:-1280x800} fifo display geometry tries
  XSESSION_LOG=$(mktemp -t glintwork-xvfb.XXXXXX)
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >>"$XSESSION_LOG" 2>&1 &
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
    echo "xsession: Xvfb on :$display did not answer with a ${size} screen within 5 s (it said '$geometry')" >&2
  else
    echo "xsession: Xvfb did not start" >&2
  fi
  xsession_stop_server
  echo "xsession: no usable Xvfb; its output:" >&2
  cat "$XSESSION_LOG" >&2
  return 1
}

xsession_stop_server() {
  xsession_watch_stop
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
# reports (see xsession_report, $3 is the program's log file). A fourth argument,
# an extended regular expression, is the title to match instead ($1 then only
# names it in the report); it is matched against the titles of the process's
# windows as xdotool reads them, so a title beyond ASCII is found too.
xsession_window() {
  local title=$1 pid=${2:-} log=${3:-} id="" deadline=$((SECONDS + 30)) pattern=${4:-} candidate
  [ -n "$pattern" ] || pattern="^$(printf '%s' "$title" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$"
  while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
    if [ -n "${4:-}" ] && [ -n "$pid" ]; then
      for candidate in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        if [[ "$(xdotool getwindowname "$candidate" 2>/dev/null || true)" =~ $pattern ]]; then
          id=$candidate
          break
        fi
      done
    else
      id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    fi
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

# Gives window $1 the keyboard focus and waits (up to 5 s) until the X server says
# it has it; fails, naming the window that has it instead, when it does not come.
# Under a window manager (scripts/lib/wm.sh) a click asks the manager, as a user does.
xsession_focus() {
  local deadline=$((SECONDS + 5)) focus=""
  if [ -n "${WM_NAME:-}" ]; then
    wm_focus "$1"
    return
  fi
  if ! xdotool windowfocus "$1" 2>/dev/null; then
    echo "xsession: window $1 cannot be given the keyboard focus (it is gone or not shown)" >&2
    return 1
  fi
  while [ $SECONDS -lt $deadline ]; do
    focus=$(xdotool getwindowfocus 2>/dev/null || true)
    [ "$focus" = "$1" ] && return 0
    sleep 0.1
  done
  echo "xsession: window $1 did not get the keyboard focus within 5 s (window ${focus:-none} has it)" >&2
  return 1
}

# Records, into file $1 until xsession_watch_stop, what happens to the screen's
# top-level windows (created, mapped, destroyed), as xev reports it; returns once
# the recording runs.
xsession_watch() {
  local deadline=$((SECONDS + 10))
  xev -root -event substructure -event property >"$1" 2>&1 &
  XSESSION_WATCH_PID=$!
  # A property set on the root window shows in the recording once it runs.
  while [ $SECONDS -lt $deadline ] && kill -0 "$XSESSION_WATCH_PID" 2>/dev/null; do
    xprop -root -f GLINTWORK_WATCH 8s -set GLINTWORK_WATCH ready 2>/dev/null || true
    grep -q '^PropertyNotify' "$1" && return 0
    sleep 0.1
  done
  echo "xsession: the recording of the screen's windows did not start (xev wrote: $(head -c 300 "$1");" \
    "$DISPLAY $(xdotool getdisplaygeometry >/dev/null 2>&1 && echo answers || echo does not answer))" >&2
  return 1
}

xsession_watch_stop() {
  [ -n "${XSESSION_WATCH_PID:-}" ] || return 0
  kill "$XSESSION_WATCH_PID" 2>/dev/null || true
  wait "$XSESSION_WATCH_PID" 2>/dev/null || true
  XSESSION_WATCH_PID=
}

# The windows that event $2 (CreateNotify, MapNotify, DestroyNotify) happened to in
# recording $1, one a line in order, as decimal ids (as xdotool names them).
xsession_watched() {
  awk -v event="$2" '$1 == event { getline; if (match($0, /window 0x[0-9a-f]+/)) print substr($0, RSTART + 7, RLENGTH - 7) }' "$1" |
    while read -r id; do echo $((id)); done
}

# Sets X, Y, WIDTH, HEIGHT to window $1's position and size on the screen.
xsession_geometry() {
  local shell
  if ! shell=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null); then
    echo "xsession: window $1 has no geometry (it is gone)" >&2
    return 1
  fi
  eval "$shell"
  # Under a window manager that frames windows xdotool counts the frame twice;
  # the X server's absolute position of the window is right (scripts/lib/wm.sh).
  if [ -n "${WM_NAME:-}" ]; then read -r X Y _ _ <<<"$(wm_client_geometry "$1")"; fi
}

# Writes a PNG of the screen region X Y WIDTH HEIGHT ($2..$5) to $1.
xsession_screenshot() {
  import -window root -crop "${4}x${5}+${2}+${3}" +repage "$1" ||
    { echo "xsession: no screenshot of ${4}x${5}+${2}+${3} into $1" >&2; return 1; }
}
