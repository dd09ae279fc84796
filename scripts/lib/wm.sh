# A window manager on the private X server: the desktop users have. Sourced by the
# end-to-end tests after scripts/lib/xserver.sh; the tests run on bare Xvfb when
# no manager is asked for.
#
# wm_start NAME starts openbox or xfwm4 on $DISPLAY and waits until it manages the
# screen (it names itself on the root window through _NET_SUPPORTING_WM_CHECK);
# wm_stop ends it. While one runs, WM_NAME names it and input goes to the window it
# focused: wm_focus clicks a window the way a user gives it the keyboard.

WM_NAME=
WM_PID=
WM_LOG=
WM_BUS_PID=

# The window the manager names on the root window, or nothing.
wm_check_window() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'
}

wm_start() {
  local name=$1 tries=0
  WM_LOG=$(mktemp -t glintwork-wm.XXXXXX)
  WM_NAME=$name
  wm_launch "$name" || return 1
  while [ $tries -lt 100 ]; do
    if [ -n "$(wm_check_window)" ]; then return 0; fi
    kill -0 "$WM_PID" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "wm: $name did not start managing $DISPLAY; it wrote:" >&2
  sed 's/^/  | /' "$WM_LOG" >&2
  wm_stop
  return 1
}

# Starts manager $1 in the background with its output in $WM_LOG; sets WM_PID.
wm_launch() {
  case $1 in
    # No session manager, its stock configuration (focus follows clicks).
    openbox) openbox --sm-disable >"$WM_LOG" 2>&1 & ;;
    # Its settings come through xfconf on a session bus: a private one, ended
    # with it. No compositor, no session manager, no accessibility bus.
    xfwm4)
      local bus
      bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
      WM_BUS_PID=$(sed -n 2p <<<"$bus")
      DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus") NO_AT_BRIDGE=1 \
        xfwm4 --compositor=off --sm-client-disable >"$WM_LOG" 2>&1 &
      ;;
    *)
      echo "wm: unknown window manager '$1'" >&2
      return 1
      ;;
  esac
  WM_PID=$!
}

# Ends the manager and its session bus. Neither manager can be trusted to end on
# SIGTERM: xfwm4 4.18 calls gtk_main_quit from its handler, which takes the main
# loop's lock and so deadlocks for good when the signal comes while its main
# thread holds that lock (busy with the events of a program that just ended);
# openbox's handler only sets a flag that its main loop looks at before it
# sleeps, so a signal that comes after the look leaves it asleep until some other
# event wakes it. Either way the clean-up waiting for it would never end. So
# the manager is killed outright; the X server takes its frames away when it goes.
wm_stop() {
  if [ -n "${WM_PID:-}" ]; then
    kill -KILL "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
  fi
  # The bus daemon ends the services it started (xfconfd) with it.
  [ -z "${WM_BUS_PID:-}" ] || kill "$WM_BUS_PID" 2>/dev/null || true
  WM_PID= WM_BUS_PID=
  [ -z "${WM_LOG:-}" ] || rm -f "$WM_LOG"
  WM_NAME= WM_LOG=
}

# The frame the manager drew around client window $1: "left right top bottom" from
# its _NET_FRAME_EXTENTS (all 0 without one).
wm_frame_extents() {
  local values
  values=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${values:-0 0 0 0}"
}

# Sets FRAME_X, FRAME_Y, FRAME_WIDTH, FRAME_HEIGHT to the outer rectangle of the
# frame around client window $1 on the screen (the client's own without a frame).
wm_frame_geometry() {
  local x y width height left right top bottom
  read -r x y width height <<<"$(wm_client_geometry "$1")"
  read -r left right top bottom <<<"$(wm_frame_extents "$1")"
  FRAME_X=$((x - left)) FRAME_Y=$((y - top))
  FRAME_WIDTH=$((width + left + right)) FRAME_HEIGHT=$((height + top + bottom))
}

# "x y width height" of client window $1: its absolute position on the screen
# (inside the manager's frame) and its size.
wm_client_geometry() {
  xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
    END { print x + 0, y + 0, w + 0, h + 0 }'
}

# The atoms of property $2 on window $1, one a line (nothing when it is not set).
wm_atoms() {
  xprop -id "$1" "$2" 2>/dev/null | sed -n 's/.*= *//p' | tr ',' '\n' | sed 's/^ *//; /^$/d'
}

# The window that has the keyboard focus now.
wm_focused() {
  xdotool getwindowfocus 2>/dev/null || true
}

# Gives window $1 the keyboard focus as a user does under a manager: a click on
# its client area (near its top left corner, where the program draws nothing that
# a click changes), then waits (up to 5 s) until the manager has focused it.
wm_focus() {
  local X Y WIDTH HEIGHT WINDOW SCREEN tries=0 shell
  if ! shell=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null); then
    echo "wm: window $1 has no geometry (it is gone)" >&2
    return 1
  fi
  eval "$shell"
  xdotool mousemove $((X + 4)) $((Y + 4)) click 1
  while [ "$(wm_focused)" != "$1" ] && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  [ "$(wm_focused)" = "$1" ] && return 0
  echo "wm: window $1 did not get the keyboard focus within 5 s of a click (window $(wm_focused) has it)" >&2
  return 1
}
