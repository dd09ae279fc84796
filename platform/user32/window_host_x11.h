// The desktop host's window manager, as seen through X11: whether a manager
// frames the windows of the display, what a window tells it about itself (owner,
// type, the functions and decorations it offers, modality), the frame the manager
// puts around it, and placing that frame. Every call does nothing (or answers
// false) for a window that is not on an X11 display (SDL's Wayland, offscreen or
// dummy drivers). This header names no X11 type, so the files of user32 that include
// it stay free of Xlib's names.
#pragma once

struct SDL_Window;

namespace glintwork {

// What a top-level window offers the user, from its Win32 style and owner.
struct ManagerHints {
  SDL_Window *owner = nullptr;  // transient for this window (its owner), or none
  bool dialog = false;          // a dialog frame: the manager's dialog type
  bool modal = false;           // modal for its owner (the owner is disabled while it shows)
  bool caption = false;         // a title bar; without it no decorations at all
  bool resizable = false;
  bool minimizable = false;
  bool maximizable = false;
  bool closable = false;
};

// Distances from a frame's outer edge to the client area, in pixels.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Installs, once, the X error handler the layer runs with on an X11 display: a
// client message sent to a window that is gone is dropped (SDL wakes a waiting
// thread that way, over a connection of its own); every other error goes to the
// handler that was there before (Xlib's default ends the process).
void installXErrorPolicy();

// Whether an EWMH window manager runs on the window's display (it names itself
// through _NET_SUPPORTING_WM_CHECK on the root window). Asked once per process.
bool windowManagerRuns(SDL_Window *window);

// Tells the manager what the window is, before it is first mapped:
// WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE, _NET_WM_STATE_MODAL and _MOTIF_WM_HINTS.
void describeToManager(SDL_Window *window, const ManagerHints &hints);

// The frame the manager puts around the window (_NET_FRAME_EXTENTS). Before the
// window is mapped, `ask` sends _NET_REQUEST_FRAME_EXTENTS first. Waits up to
// `timeoutMs` for the property; false when it does not come.
bool managerFrameExtents(SDL_Window *window, bool ask, int timeoutMs, FrameExtents &extents);

// Puts the window's frame, the outer corner the manager draws, at a screen point
// (north-west gravity: the manager keeps the client inside its frame).
void placeManagedFrame(SDL_Window *window, int x, int y);

}  // namespace glintwork
