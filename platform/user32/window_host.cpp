// USER32's host windows: SDL's video subsystem, brought up on first use and
// refused when SDL could only fall back to a windowless driver nobody asked for;
// the hidden SDL window behind each top-level window, sized to the client area
// (with SDL_WINDOW_OPENGL for program classes, drawn by the layer for its own
// classes); and what the rest of the layer may ask of it (window_host.h).
#include "window_host.h"
#include "page_host.h"
#include "window_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace glintwork {

namespace {

bool layerDrawn(const Window &w) { return w.windowClass->system; }

Uint32 sdlFlagsFor(const Window &w) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!layerDrawn(w)) flags |= SDL_WINDOW_OPENGL;
  if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if ((w.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  return flags;
}

}  // namespace

bool ensureVideo(const char *function) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  pageBeforeVideo();
  // A display that is there can still refuse a connection for a moment (seen under
  // a busy Xvfb: SDL says "x11 not available" and the next attempt from the same
  // process connects), so a failed start is tried again for about half a second.
  int tries = 0;
  while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (++tries == 10) {
      diag(Module::User32, function, "SDL_InitSubSystem(video) failed: %s", SDL_GetError());
      return false;
    }
    SDL_Delay(50);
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
  if (chosen && std::strcmp(chosen, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  return pageCreate(w);
}

void applyTopLevelGeometry(Window &w) {
  pagePlace(w);
  if (!w.sdl) return;
  RECT in = insetsOf(w);
  SIZE cs = clientSize(w);
  SDL_SetWindowPosition(w.sdl, w.rect.left + in.left, w.rect.top + in.top);
  SDL_SetWindowSize(w.sdl, std::max<LONG>(cs.cx, 1), std::max<LONG>(cs.cy, 1));
}

}  // namespace glintwork

using namespace glintwork;

SDL_Window *glintworkWindowDrawable(HWND window) {
  Window *w = findWindow(window);
  if (!w || isChild(*w) || !w->drawable) return nullptr;
  return w->sdl;
}
