// The browser host's page (see page_host.h): top-level windows as elements of
// #glintwork-desktop, the page element that stands for the screen (its top-left
// corner is screen point 0,0). Each window is a frame div at its outer rectangle
// with a caption bar; its client area is a canvas at the frame insets. Mouse input
// on a layer-drawn window's canvas is pushed as SDL events carrying the window's
// page id; while a button is held the window keeps the pointer, as with a capture.
// Left out: moving and sizing windows with the mouse, the close box, drag and drop
// onto 2D canvases.
#include "page_host.h"
#include "window_internal.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

namespace glintwork {

namespace {

constexpr Uint32 kFirstPageId = 0x7F000000u;
Uint32 nextPageId = kFirstPageId;

}  // namespace

}  // namespace glintwork

// clang-format off
EM_JS(int, gw_page_create, (unsigned id, int adoptSdlCanvas, const char *title), {
  var desk = document.getElementById('glintwork-desktop');
  if (!desk) return 0;
  var frame = document.createElement('div');
  frame.id = 'gw-window-' + id;
  frame.className = 'gw-window';
  frame.style.display = 'none';
  var caption = document.createElement('div');
  caption.className = 'gw-caption';
  caption.textContent = UTF8ToString(title);
  frame.appendChild(caption);
  var canvas;
  if (adoptSdlCanvas) {
    canvas = Module['canvas'];
    if (!canvas) return 0;
    canvas.classList.remove('gw-hidden');
    canvas.addEventListener('mousedown', function() { desk.focus(); });
    // A file dropped on the window lands in the program's file system, and the
    // window gets it as the desktop host's drop.
    canvas.addEventListener('dragover', function(e) { e.preventDefault(); });
    canvas.addEventListener('drop', function(e) {
      e.preventDefault();
      var files = e.dataTransfer.files;
      for (var i = 0; i < files.length; ++i) (function(file) {
        file.arrayBuffer().then(function(bytes) {
          try { FS.mkdir('/dropped'); } catch (err) {}
          var path = '/dropped/' + file.name.replace(/[\\/]/g, '_');
          FS.writeFile(path, new Uint8Array(bytes));
          Module['ccall']('gw_page_drop', null, ['number', 'string'], [id, path]);
        });
      })(files[i]);
    });
  } else {
    canvas = document.createElement('canvas');
    canvas.id = 'gw-canvas-' + id;
    var held = 0;
    var send = function(type, e) {
      var r = canvas.getBoundingClientRect();
      var x = Math.floor(e.clientX - r.left), y = Math.floor(e.clientY - r.top);
      var button = e.button === 1 ? 2 : e.button === 2 ? 3 : 1;
      Module['_gw_page_mouse'](id, type, button, x, y, 0);
    };
    canvas.addEventListener('mousedown', function(e) {
      held |= 1 << e.button;
      send(1, e);
      e.preventDefault();
      desk.focus();
    });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    document.addEventListener('mouseup', function(e) {
      if (!(held & (1 << e.button))) return;
      held &= ~(1 << e.button);
      send(2, e);
    });
    document.addEventListener('mousemove', function(e) {
      if (held || e.target === canvas) send(0, e);
    });
    canvas.addEventListener('wheel', function(e) {
      var notches = e.deltaMode === 0 ? -e.deltaY / 100 : e.deltaMode === 1 ? -e.deltaY / 3 : -e.deltaY;
      var r = canvas.getBoundingClientRect();
      Module['_gw_page_mouse'](id, 3, 0, Math.floor(e.clientX - r.left), Math.floor(e.clientY - r.top), notches);
      e.preventDefault();
    }, {passive: false});
  }
  canvas.classList.add('gw-client');
  frame.appendChild(canvas);
  desk.appendChild(frame);
  return 1;
});

EM_JS(void, gw_page_place, (unsigned id, int adoptSdlCanvas, int x, int y, int w, int h, int cx, int cy, int cw, int ch), {
  var frame = document.getElementById('gw-window-' + id);
  if (!frame) return;
  frame.style.left = x + 'px';
  frame.style.top = y + 'px';
  frame.style.width = w + 'px';
  frame.style.height = h + 'px';
  var caption = frame.firstChild;
  caption.style.height = cy + 'px';
  caption.style.lineHeight = cy + 'px';
  var canvas = frame.lastChild;
  canvas.style.left = cx + 'px';
  canvas.style.top = cy + 'px';
  if (!adoptSdlCanvas) {
    if (canvas.width !== cw) canvas.width = cw;
    if (canvas.height !== ch) canvas.height = ch;
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
  }
});

EM_JS(void, gw_page_show, (unsigned id, int show), {
  var frame = document.getElementById('gw-window-' + id);
  if (frame) frame.style.display = show ? 'block' : 'none';
});

EM_JS(void, gw_page_title, (unsigned id, const char *title), {
  var frame = document.getElementById('gw-window-' + id);
  if (frame) frame.firstChild.textContent = UTF8ToString(title);
});

EM_JS(void, gw_page_destroy, (unsigned id, int adoptSdlCanvas), {
  var frame = document.getElementById('gw-window-' + id);
  if (!frame) return;
  if (adoptSdlCanvas) {
    var canvas = frame.lastChild;
    canvas.classList.add('gw-hidden');
    frame.parentNode.appendChild(canvas);
  }
  frame.parentNode.removeChild(frame);
});

EM_JS(void, gw_page_present, (unsigned id, const unsigned char *rgba, int w, int h), {
  var canvas = document.getElementById('gw-canvas-' + id);
  if (!canvas || canvas.width !== w || canvas.height !== h) return;
  var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4).slice();
  canvas.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
});
// clang-format on

using namespace glintwork;

// Page input for a layer-drawn window: type 0 move, 1 button down, 2 button up, 3
// wheel (notches away from the user); x and y in client pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void gw_page_mouse(unsigned id, int type, int button, int x, int y,
                                                   double notches) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e{};
  if (type == 0) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
  } else if (type == 3) {
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.preciseY = static_cast<float>(notches);
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
  } else {
    e.type = type == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = type == 1 ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

// Keys the page sends (its "Rebuild" button sends F5): a press and a release to the
// window that carries the GL canvas, as the keyboard would deliver them.
extern "C" EMSCRIPTEN_KEEPALIVE void gw_page_send_key(unsigned vk) {
  for (HWND h : allWindows()) {
    Window *w = findWindow(h);
    if (!w || !w->sdl || !w->pageId) continue;
    postMessage(h, WM_KEYDOWN, vk, 1);
    postMessage(h, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    return;
  }
}

// A file dropped on a window's page element, already in the file system at `path`.
extern "C" EMSCRIPTEN_KEEPALIVE void gw_page_drop(unsigned id, const char *path) {
  for (HWND h : allWindows()) {
    Window *w = findWindow(h);
    if (!w || w->pageId != id || !SDL_WasInit(SDL_INIT_EVENTS)) continue;
    const Uint32 window = w->sdl ? SDL_GetWindowID(w->sdl) : id;
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    e.drop.windowID = window;
    SDL_PushEvent(&e);
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path);
    SDL_PushEvent(&e);
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    SDL_PushEvent(&e);
    return;
  }
}

namespace glintwork {

bool pageHost() { return true; }

// Keys go to the program while the desktop element (or a window in it) has the
// page's focus, so typing into the page's other fields stays theirs.
void pageBeforeVideo() { SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#glintwork-desktop"); }

bool pageCreate(Window &w) {
  w.pageId = nextPageId++;
  if (!gw_page_create(w.pageId, w.sdl != nullptr, narrow(w.text).c_str())) {
    diag(Module::User32, "CreateWindowExW",
         "the page has no #glintwork-desktop element (or no SDL canvas) for the window");
    w.pageId = 0;
    return false;
  }
  pagePlace(w);
  return true;
}

void pagePlace(const Window &w) {
  if (!w.pageId) return;
  RECT in = insetsOf(w);
  SIZE cs = clientSize(w);
  gw_page_place(w.pageId, w.sdl != nullptr, w.rect.left, w.rect.top, w.rect.right - w.rect.left,
                w.rect.bottom - w.rect.top, in.left, in.top, std::max<LONG>(cs.cx, 1),
                std::max<LONG>(cs.cy, 1));
}

void pageShow(const Window &w, bool show) {
  if (w.pageId) gw_page_show(w.pageId, show ? 1 : 0);
}

void pageTitle(const Window &w) {
  if (w.pageId) gw_page_title(w.pageId, narrow(w.text).c_str());
}

void pageDestroy(Window &w) {
  if (!w.pageId) return;
  gw_page_destroy(w.pageId, w.sdl != nullptr);
  w.pageId = 0;
}

void pagePresent(const Window &w, SDL_Surface *canvas) {
  if (!w.pageId || !canvas || canvas->format->format != SDL_PIXELFORMAT_ARGB8888) return;
  static std::vector<unsigned char> rgba;
  rgba.resize(static_cast<size_t>(canvas->w) * canvas->h * 4);
  for (int y = 0; y < canvas->h; ++y) {
    const Uint32 *row = reinterpret_cast<const Uint32 *>(static_cast<const unsigned char *>(canvas->pixels) +
                                                         static_cast<size_t>(y) * canvas->pitch);
    unsigned char *out = &rgba[static_cast<size_t>(y) * canvas->w * 4];
    for (int x = 0; x < canvas->w; ++x) {
      Uint32 p = row[x];
      out[4 * x] = static_cast<unsigned char>(p >> 16);
      out[4 * x + 1] = static_cast<unsigned char>(p >> 8);
      out[4 * x + 2] = static_cast<unsigned char>(p);
      out[4 * x + 3] = 255;
    }
  }
  gw_page_present(w.pageId, rgba.data(), canvas->w, canvas->h);
}

bool pageWindowIs(const Window &w, Uint32 id) { return w.pageId != 0 && w.pageId == id; }

// The page's turn lasts until its next animation frame (a tenth of a second at
// most, for a page the browser does not draw): a yield of no time (a zero timeout)
// leaves the browser no idle moment to draw the page in, and the page then shows a
// frame or two a second while the program draws sixty.
EM_ASYNC_JS(void, gw_page_next_frame, (), {
  await new Promise(function(resume) {
    var timer = setTimeout(resume, 100);
    requestAnimationFrame(function() {
      clearTimeout(timer);
      resume();
    });
  });
});

void pageYield() { gw_page_next_frame(); }

}  // namespace glintwork
