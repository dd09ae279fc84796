// USER32's host windows: SDL's video subsystem, brought up on first use and
// refused when SDL could only fall back to a windowless driver nobody asked for;
// the hidden SDL window behind each top-level window, sized to the client area
// (with SDL_WINDOW_OPENGL for program classes, drawn by the layer for its own
// classes), titled with the window's text and carrying its class's icon; on a
// desktop, what the window manager is told about each window and whose frame
// counts (below); and what the rest of the layer may ask of it (window_host.h).
//
// The frame rule. Where nobody frames the windows (an X server with no window
// manager, the offscreen driver), a window's rectangle is Win32's: the client
// area inside the fixed frame of frameInsets(), the frame itself not drawn. Where
// an EWMH window manager runs, its frame is the non-client area users see: the
// client area keeps the size Windows gives (the outer size the program asks for
// less Win32's frame), the manager's frame (_NET_FRAME_EXTENTS, asked for before
// the window is first mapped) surrounds it, GetWindowRect is that frame on
// screen, and a position the program gives places the frame's outer corner.
#include "window_host.h"
#include "window_host_x11.h"
#include "page_host.h"
#include "window_internal.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>

namespace glintwork {

namespace {

bool layerDrawn(const Window &w) { return w.windowClass->system; }

Uint32 sdlFlagsFor(const Window &w) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!layerDrawn(w)) flags |= SDL_WINDOW_OPENGL;
  if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if ((w.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  // An owned window has no taskbar entry of its own.
  if (w.owner) flags |= SDL_WINDOW_SKIP_TASKBAR;
  return flags;
}

// The icon a window shows in its title bar and the taskbar: its class's, else its
// owner's, else the application icon.
HICON iconOf(const Window &w) {
  for (const Window *cur = &w; cur; cur = findWindow(cur->owner)) {
    const WNDCLASSEXW &info = cur->windowClass->info;
    if (info.hIcon) return info.hIcon;
    if (info.hIconSm) return info.hIconSm;
  }
  return LoadIconW(nullptr, IDI_APPLICATION);
}

ManagerHints managerHintsFor(const Window &w) {
  ManagerHints h;
  Window *owner = findWindow(w.owner);
  h.owner = owner ? owner->sdl : nullptr;
  h.dialog = (w.style & DS_MODALFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME) ||
             (w.windowClass->system && w.windowClass->atom == 0x8002);
  // An owned window shown while its owner is disabled is modal for it (message
  // boxes, modal dialogs).
  h.modal = owner && (owner->style & WS_DISABLED);
  h.caption = (w.style & WS_CAPTION) == WS_CAPTION;
  h.closable = h.caption && (w.style & WS_SYSMENU);
  h.resizable = (w.style & WS_THICKFRAME) != 0;
  h.minimizable = h.closable && (w.style & WS_MINIMIZEBOX);
  h.maximizable = h.closable && (w.style & WS_MAXIMIZEBOX);
  return h;
}

// The manager's frame becomes the window's non-client area: the client area keeps
// its size, the frame's outer corner stays where the window's was.
void adoptManagerFrame(Window &w, const FrameExtents &e) {
  SIZE cs = clientSize(w);
  w.hostFramed = true;
  w.hostFrame = RECT{e.left, e.top, e.right, e.bottom};
  w.rect.right = w.rect.left + cs.cx + e.left + e.right;
  w.rect.bottom = w.rect.top + cs.cy + e.top + e.bottom;
}

bool sameExtents(const RECT &a, const FrameExtents &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// How long the layer waits for the manager to say how it frames a window.
constexpr int kFrameWaitMs = 1500;

}  // namespace

bool ensureVideo(const char *function) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  pageBeforeVideo();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    diag(Module::User32, function, "SDL_InitSubSystem(video) failed: %s", SDL_GetError());
    return false;
  }
  // When no display can be opened SDL quietly falls back to its offscreen driver,
  // and a program would run on with windows nobody can see. Without a display the
  // layer works only when asked to (SDL_VIDEODRIVER=offscreen or dummy).
  const char *chosen = SDL_GetCurrentVideoDriver();
  // SDL would draw a window surface on X11 through its GPU renderer, and making
  // that renderer for a window created without OpenGL makes SDL destroy the X
  // window and create another: a layer-drawn window (a dialog, a message box)
  // painted for the first time after it is shown would change its X window, and
  // take the keyboard focus, under whoever holds the first. X11 draws a window
  // surface itself (shared memory images); other drivers have only the renderer.
  if (chosen && std::strcmp(chosen, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    installXErrorPolicy();
  }
  const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  bool windowless = chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
  if (windowless && !(asked && std::strstr(asked, chosen))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    static bool told = false;
    if (told) return false;
    told = true;
    const char *display = SDL_getenv("DISPLAY");
    const char *wayland = SDL_getenv("WAYLAND_DISPLAY");
    diag(Module::User32, function,
         "no display could be opened (DISPLAY=%s, WAYLAND_DISPLAY=%s); set SDL_VIDEODRIVER=offscreen to run "
         "without one",
         display && *display ? display : "(unset)", wayland && *wayland ? wayland : "(unset)");
    return false;
  }
  return true;
}

bool createHostWindow(Window &w) {
  if (!ensureVideo("CreateWindowExW")) return false;
  RECT in = insetsOf(w);
  SIZE cs = clientSize(w);
  w.drawable = !layerDrawn(w);
  // A page gives one SDL window (the GL one); the layer draws the others into
  // canvases of their own.
  if (pageHost() && layerDrawn(w)) return pageCreate(w);
  w.sdl = SDL_CreateWindow(narrow(w.text).c_str(), w.rect.left + in.left, w.rect.top + in.top,
                           std::max<LONG>(cs.cx, 1), std::max<LONG>(cs.cy, 1), sdlFlagsFor(w));
  if (!w.sdl) {
    diag(Module::User32, "CreateWindowExW", "SDL_CreateWindow failed: %s", SDL_GetError());
    return false;
  }
  applyTopLevelTitle(w);
  if (SDL_Surface *icon = stockIconPicture(iconOf(w))) SDL_SetWindowIcon(w.sdl, icon);
  return pageCreate(w);
}

// SDL hands X the title in UTF-8 through Xlib's text conversions, which convert
// anything beyond ASCII only under a UTF-8 character locale; a Windows program never
// sets a locale, so such a title is given under one and the program's is put back.
// An ASCII title is given as it is, in the program's locale.
void applyTopLevelTitle(Window &w) {
  if (!w.sdl) return;
  const std::string title = narrow(w.text);
  if (std::all_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    SDL_SetWindowTitle(w.sdl, title.c_str());
    return;
  }
  const char *current = setlocale(LC_CTYPE, nullptr);
  const std::string programLocale = current ? current : "C";
  const bool utf8 = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  SDL_SetWindowTitle(w.sdl, title.c_str());
  if (utf8) setlocale(LC_CTYPE, programLocale.c_str());
}

void applyTopLevelGeometry(Window &w) {
  pagePlace(w);
  if (!w.sdl) return;
  RECT in = insetsOf(w);
  SIZE cs = clientSize(w);
  if (w.hostFramed) {
    SDL_SetWindowSize(w.sdl, std::max<LONG>(cs.cx, 1), std::max<LONG>(cs.cy, 1));
    placeManagedFrame(w.sdl, w.rect.left, w.rect.top);
    return;
  }
  SDL_SetWindowPosition(w.sdl, w.rect.left + in.left, w.rect.top + in.top);
  SDL_SetWindowSize(w.sdl, std::max<LONG>(cs.cx, 1), std::max<LONG>(cs.cy, 1));
}

RECT outerRectFor(const Window &w, int x, int y, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (isChild(w) || !w.hostFramed) return RECT{x, y, x + width, y + height};
  RECT win = frameInsets(w.style, w.exStyle);
  const RECT &f = w.hostFrame;
  LONG cx = std::max<LONG>(width - win.left - win.right, 0);
  LONG cy = std::max<LONG>(height - win.top - win.bottom, 0);
  return RECT{x, y, x + cx + f.left + f.right, y + cy + f.top + f.bottom};
}

void showHostWindow(Window &w) {
  if (!w.sdl) return;
  if (w.hostShown) {
    SDL_ShowWindow(w.sdl);
    return;
  }
  w.hostShown = true;
  describeToManager(w.sdl, managerHintsFor(w));
  // A manager that never says how it frames windows (weston's X window manager)
  // is asked once; after that its windows keep Win32's frame without waiting.
  static bool managerSilent = false;
  if (managerSilent || !windowManagerRuns(w.sdl)) {
    SDL_ShowWindow(w.sdl);
    return;
  }
  FrameExtents before;
  bool known = managerFrameExtents(w.sdl, true, kFrameWaitMs, before);
  if (known) {
    adoptManagerFrame(w, before);
    applyTopLevelGeometry(w);
  }
  SDL_ShowWindow(w.sdl);
  // The frame the manager really gave, once it has framed the window; a manager
  // that does not answer the request before mapping says it now.
  FrameExtents after;
  if (managerFrameExtents(w.sdl, false, known ? 0 : kFrameWaitMs, after)) {
    if (!known || !sameExtents(w.hostFrame, after)) {
      adoptManagerFrame(w, after);
      applyTopLevelGeometry(w);
    }
  } else if (!known) {
    managerSilent = true;
    GW_TRACE(Module::User32, "ShowWindow",
             "the window manager does not say how it frames windows; Win32's frame is kept");
  }
}

}  // namespace glintwork

using namespace glintwork;

SDL_Window *glintworkWindowDrawable(HWND window) {
  Window *w = findWindow(window);
  if (!w || isChild(*w) || !w->drawable) return nullptr;
  return w->sdl;
}
