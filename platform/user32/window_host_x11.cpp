// The desktop host's window manager on X11 (window_host_x11.h): EWMH and ICCCM
// properties on the X window behind an SDL window, read and written with Xlib on
// SDL's own display connection. Left out: managers that follow neither EWMH nor
// ICCCM's gravity rule, changing a window's type or hints after it was first shown.
#include "window_host_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

namespace glintwork {

namespace {

struct XTarget {
  Display *display = nullptr;
  ::Window window = 0;
};

XTarget xTarget(SDL_Window *window) {
  if (!window) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return XTarget{info.info.x11.display, info.info.x11.window};
}

Atom atom(Display *display, const char *name) { return XInternAtom(display, name, False); }

// The window named by a one-window property, or 0.
::Window windowProperty(Display *display, ::Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  ::Window found = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    found = static_cast<::Window>(reinterpret_cast<unsigned long *>(data)[0]);
  if (data) XFree(data);
  return found;
}

bool badWindow = false;
int noteError(Display *, XErrorEvent *) {
  badWindow = true;
  return 0;
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmHintsDecorations = 1L << 1;
constexpr long kMwmFuncResize = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncMinimize = 1L << 3;
constexpr long kMwmFuncMaximize = 1L << 4;
constexpr long kMwmFuncClose = 1L << 5;
constexpr long kMwmDecorBorder = 1L << 1;
constexpr long kMwmDecorResizeHandle = 1L << 2;
constexpr long kMwmDecorTitle = 1L << 3;
constexpr long kMwmDecorMenu = 1L << 4;
constexpr long kMwmDecorMinimize = 1L << 5;
constexpr long kMwmDecorMaximize = 1L << 6;

// SDL wakes a thread blocked in SDL_WaitEventTimeout by sending a client message,
// over a second connection of its own, to the newest of its windows. When that
// window is destroyed on the main connection just after (a message box closed by
// the very key that woke the wait), the server may take the two connections'
// requests in either order: then the message names a window that is gone, and the
// BadWindow that comes back made Xlib's default handler end the program. Such a
// message has nobody left to reach, so it is dropped.
XErrorHandler previousErrorHandler = nullptr;
int dropMessagesToGoneWindows(Display *display, XErrorEvent *error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

}  // namespace

void installXErrorPolicy() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousErrorHandler = XSetErrorHandler(dropMessagesToGoneWindows);
}

bool windowManagerRuns(SDL_Window *window) {
  static int runs = -1;
  if (runs >= 0) return runs == 1;
  XTarget t = xTarget(window);
  if (!t.display) return false;
  Display *d = t.display;
  Atom check = atom(d, "_NET_SUPPORTING_WM_CHECK");
  ::Window root = DefaultRootWindow(d);
  XSync(d, False);
  ::Window named = windowProperty(d, root, check);
  bool found = false;
  if (named) {
    // The manager's own window names itself; a stale property left by a manager
    // that has gone names a window that no longer exists.
    badWindow = false;
    int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(noteError);
    ::Window self = windowProperty(d, named, check);
    XSync(d, False);
    XSetErrorHandler(previous);
    found = !badWindow && self == named;
  }
  runs = found ? 1 : 0;
  return found;
}

void describeToManager(SDL_Window *window, const ManagerHints &hints) {
  XTarget t = xTarget(window);
  if (!t.display) return;
  Display *d = t.display;
  if (XTarget owner = xTarget(hints.owner); owner.display == d && owner.window)
    XSetTransientForHint(d, t.window, owner.window);
  if (hints.dialog) {
    long type = static_cast<long>(atom(d, "_NET_WM_WINDOW_TYPE_DIALOG"));
    XChangeProperty(d, t.window, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&type), 1);
  }
  if (hints.modal) {
    long modal = static_cast<long>(atom(d, "_NET_WM_STATE_MODAL"));
    XChangeProperty(d, t.window, atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char *>(&modal), 1);
  }
  long functions = kMwmFuncMove, decorations = 0;
  if (hints.resizable) functions |= kMwmFuncResize;
  if (hints.minimizable) functions |= kMwmFuncMinimize;
  if (hints.maximizable) functions |= kMwmFuncMaximize;
  if (hints.closable) functions |= kMwmFuncClose;
  if (hints.caption) {
    decorations = kMwmDecorBorder | kMwmDecorTitle;
    if (hints.closable) decorations |= kMwmDecorMenu;
    if (hints.resizable) decorations |= kMwmDecorResizeHandle;
    if (hints.minimizable) decorations |= kMwmDecorMinimize;
    if (hints.maximizable) decorations |= kMwmDecorMaximize;
  }
  long motif[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
  Atom motifAtom = atom(d, "_MOTIF_WM_HINTS");
  XChangeProperty(d, t.window, motifAtom, motifAtom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char *>(motif), 5);
  XFlush(d);
}

bool managerFrameExtents(SDL_Window *window, bool ask, int timeoutMs, FrameExtents &extents) {
  XTarget t = xTarget(window);
  if (!t.display) return false;
  Display *d = t.display;
  Atom property = atom(d, "_NET_FRAME_EXTENTS");
  if (ask) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = t.window;
    request.xclient.message_type = atom(d, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  }
  const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(timeoutMs);
  for (;;) {
    XSync(d, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool got = false;
    if (XGetWindowProperty(d, t.window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 4) {
      const long *v = reinterpret_cast<const long *>(data);
      extents = FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                             static_cast<int>(v[3])};
      got = true;
    }
    if (data) XFree(data);
    if (got) return true;
    if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) return false;
    SDL_Delay(5);
  }
}

void placeManagedFrame(SDL_Window *window, int x, int y) {
  XTarget t = xTarget(window);
  if (!t.display) return;
  Display *d = t.display;
  // North-west gravity: the position given is the frame's outer corner, and the
  // manager puts the client inside it. The normal hints carry the same position
  // for managers that read it when they first map the window.
  if (XSizeHints *hints = XAllocSizeHints()) {
    long supplied = 0;
    XGetWMNormalHints(d, t.window, hints, &supplied);
    hints->x = x;
    hints->y = y;
    hints->win_gravity = NorthWestGravity;
    hints->flags |= USPosition | PWinGravity;
    XSetWMNormalHints(d, t.window, hints);
    XFree(hints);
  }
  XMoveWindow(d, t.window, x, y);
  XFlush(d);
}

}  // namespace glintwork
