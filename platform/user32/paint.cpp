// How the layer draws the windows it owns (dialogs and their controls): each
// dirty, visible top-level window without a GL drawable is repainted whole into
// an ARGB canvas (the client background, what its own class draws, then its
// children bottom of the z-order first, each clipped to its rectangle) and copied
// to the SDL window surface. Anti-aliased primitives; text is drawn by font.cpp.
// Left out: GDI (no HDC, BeginPaint or brushes for the program), partial repaints.
#include "user32_internal.h"
#include "page_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace glintwork {

namespace {

// Fonts set per window by setFontFor, keyed by handle; paintDirtyWindows drops the entries of
// windows that no longer exist, and fontFor falls back to dialogFont(8) when a window has none.
std::map<HWND, Font *> &controlFonts() {
  static std::map<HWND, Font *> all;
  return all;
}

// The offscreen ARGB8888 surface a top-level window is painted into; the map owns it, and it is
// freed when the window's size changes or the window is gone.
struct Canvas {
  SDL_Surface *surface = nullptr;
};

std::map<HWND, Canvas> &canvases() {
  static std::map<HWND, Canvas> all;
  return all;
}

// blend writes pixels directly, which SDL's clip rectangle does not guard, so it checks the clip
// itself; this is what keeps anti-aliased edges inside a child's rectangle in paintTree.
bool clipContains(SDL_Surface *s, int x, int y) {
  SDL_Rect c;
  SDL_GetClipRect(s, &c);
  return x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h;
}

// Blends a colour over an ARGB8888 canvas pixel with coverage a in [0, 1].
void blend(SDL_Surface *s, int x, int y, Color c, double a) {
  if (a <= 0.0 || !clipContains(s, x, y)) return;
  if (a > 1.0) a = 1.0;
  // Rows are addressed through pitch, since rows may be padded; each pixel is read as one 32-bit
  // ARGB word.
  auto *row = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(s->pixels) + y * s->pitch);
  Uint32 p = row[x];
  auto mix = [a](Uint32 from, unsigned to) {
    // Linear mix per channel, e.g. from 0 toward 255 at a = 0.5 gives lround(127.5) = 128.
    return static_cast<Uint32>(std::lround(from + (static_cast<double>(to) - from) * a));
  };
  Uint32 r = mix((p >> 16) & 0xFF, c.r), g = mix((p >> 8) & 0xFF, c.g), b = mix(p & 0xFF, c.b);
  // The result is always opaque, whatever alpha the pixel had.
  row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Even-odd test: counts edges crossed by a ray going right from the point; the edge from the last
// point back to the first closes the shape, and the division is only reached when the edge's ends
// lie on opposite sides of y, so yi never equals yj there.
bool insidePolygon(const std::vector<std::pair<double, double>> &pts, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    double xi = pts[i].first, yi = pts[i].second, xj = pts[j].first, yj = pts[j].second;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Projects the point onto the segment, with t clamped to its ends; a zero-length segment gives the
// distance to its first point.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
  double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

void paintTree(Window &w, SDL_Surface *canvas) {
  // Children bottom of the z-order first, so the first child ends up on top.
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    Window *c = findWindow(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    POINT o = offsetInTopLevel(*c);
    SDL_Rect clip{o.x, o.y, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top};
    SDL_Rect parentClip;
    SDL_GetClipRect(canvas, &parentClip);
    SDL_Rect both;
    if (!SDL_IntersectRect(&clip, &parentClip, &both)) continue;
    SDL_SetClipRect(canvas, &both);
    if (c->windowClass->ops.paint) c->windowClass->ops.paint(*c, canvas, o.x, o.y);
    paintTree(*c, canvas);
    SDL_SetClipRect(canvas, &parentClip);
  }
}

void paintTopLevel(Window &w) {
  // A window on the page has no SDL window: its canvas is the client area.
  SDL_Surface *target = w.sdl ? SDL_GetWindowSurface(w.sdl) : nullptr;
  if (w.sdl && !target) {
    diagOnce(Module::User32, "paint", "SDL_GetWindowSurface failed: %s", SDL_GetError());
    return;
  }
  // Sized from the window surface when there is one, otherwise from the page canvas's client size.
  SIZE size = target ? SIZE{target->w, target->h} : clientSize(w);
  if (size.cx <= 0 || size.cy <= 0) return;
  Canvas &cv = canvases()[w.handle];
  // The canvas is reused while the size holds and recreated when it changes.
  if (!cv.surface || cv.surface->w != size.cx || cv.surface->h != size.cy) {
    if (cv.surface) SDL_FreeSurface(cv.surface);
    cv.surface = SDL_CreateRGBSurfaceWithFormat(0, size.cx, size.cy, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!cv.surface) {
      diagOnce(Module::User32, "paint", "SDL_CreateRGBSurfaceWithFormat failed: %s", SDL_GetError());
      return;
    }
  }
  SDL_Surface *canvas = cv.surface;
  // Every repaint is whole: the clip is reset and the background filled before the class and the
  // children draw.
  SDL_SetClipRect(canvas, nullptr);
  fillRect(canvas, 0, 0, canvas->w, canvas->h, colors::face);
  if (w.windowClass->ops.paint) w.windowClass->ops.paint(w, canvas, 0, 0);
  paintTree(w, canvas);
  SDL_SetClipRect(canvas, nullptr);
  if (!target) {
    pagePresent(w, canvas);
    return;
  }
  SDL_BlitSurface(canvas, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(w.sdl);
}

}  // namespace

void paintDirtyWindows() {
  // Canvases of windows that are gone.
  for (auto it = canvases().begin(); it != canvases().end();) {
    if (!findWindow(it->first)) {
      if (it->second.surface) SDL_FreeSurface(it->second.surface);
      it = canvases().erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = controlFonts().begin(); it != controlFonts().end();)
    it = findWindow(it->first) ? std::next(it) : controlFonts().erase(it);
  for (HWND h : allWindows()) {
    Window *w = findWindow(h);
    // Only visible, dirty top-level windows that have an SDL window or a page element and no GL
    // drawable are painted.
    if ((!w->sdl && !w->pageId) || w->drawable || !w->surfaceDirty || !(w->style & WS_VISIBLE)) continue;
    // The flag is cleared before painting, so a paint that fails is not retried until the window
    // is marked dirty again.
    w->surfaceDirty = false;
    paintTopLevel(*w);
  }
}

SDL_Surface *windowCanvas(HWND window) {
  auto it = canvases().find(window);
  return it == canvases().end() ? nullptr : it->second.surface;
}

void fillRect(SDL_Surface *s, int x, int y, int w, int h, Color color) {
  if (w <= 0 || h <= 0) return;
  SDL_Rect r{x, y, w, h};
  SDL_FillRect(s, &r, SDL_MapRGB(s->format, color.r, color.g, color.b));
}

void frameRect(SDL_Surface *s, int x, int y, int w, int h, Color color) {
  fillRect(s, x, y, w, 1, color);
  fillRect(s, x, y + h - 1, w, 1, color);
  fillRect(s, x, y, 1, h, color);
  fillRect(s, x + w - 1, y, 1, h, color);
}

void fillCircle(SDL_Surface *s, double cx, double cy, double radius, Color color) {
  // The box is widened by one pixel on each side to take in the anti-aliased edge; a pixel centre
  // at exactly radius gets coverage 0.5.
  int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
  int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      blend(s, x, y, color, radius + 0.5 - d);
    }
}

void ringCircle(SDL_Surface *s, double cx, double cy, double radius, double width, Color color) {
  int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
  int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
  // The ring's centre line lies half a width inside radius: with radius 10 and width 2, mid is 9,
  // d = 9 gives full coverage and d = 10.5 gives none.
  double mid = radius - width / 2;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      blend(s, x, y, color, width / 2 + 0.5 - std::fabs(d - mid));
    }
}

namespace {

struct Bounds {
  double minX, maxX, minY, maxY;
};

// The smallest axis-aligned box around a non-empty list of points.
Bounds boundsOf(const std::vector<std::pair<double, double>> &pts) {
  // Starts from the first point, so pts must not be empty; both callers check the size first.
  Bounds b{pts[0].first, pts[0].first, pts[0].second, pts[0].second};
  for (auto &p : pts) {
    b.minX = std::min(b.minX, p.first);
    b.maxX = std::max(b.maxX, p.first);
    b.minY = std::min(b.minY, p.second);
    b.maxY = std::max(b.maxY, p.second);
  }
  return b;
}

}  // namespace

void fillPolygon(SDL_Surface *s, const std::vector<std::pair<double, double>> &pts, Color color) {
  if (pts.size() < 3) return;
  const Bounds b = boundsOf(pts);
  for (int y = static_cast<int>(std::floor(b.minY)); y < static_cast<int>(std::ceil(b.maxY)); ++y)
    for (int x = static_cast<int>(std::floor(b.minX)); x < static_cast<int>(std::ceil(b.maxX)); ++x) {
      // 4×4 samples per pixel, so 8 samples inside give coverage 0.5.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (insidePolygon(pts, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
      blend(s, x, y, color, hits / 16.0);
    }
}

void strokePolygon(SDL_Surface *s, const std::vector<std::pair<double, double>> &pts, Color color) {
  if (pts.size() < 2) return;
  const Bounds b = boundsOf(pts);
  // The box grows by one pixel so that pixels near an edge lying on the boundary are reached;
  // every edge counts, including the closing edge from the last point back to the first.
  for (int y = static_cast<int>(std::floor(b.minY)) - 1; y <= static_cast<int>(std::ceil(b.maxY)); ++y)
    for (int x = static_cast<int>(std::floor(b.minX)) - 1; x <= static_cast<int>(std::ceil(b.maxX)); ++x) {
      double d = 1e9;
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        d = std::min(
            d, segmentDistance(x + 0.5, y + 0.5, pts[j].first, pts[j].second, pts[i].first, pts[i].second));
      // Coverage falls off linearly: a pixel centre on an edge is covered fully, and one a pixel
      // away gets nothing.
      blend(s, x, y, color, 1.0 - d);
    }
}

Font *fontFor(const Window &window) {
  auto it = controlFonts().find(window.handle);
  if (it != controlFonts().end()) return it->second;
  return dialogFont(8);
}

// Only the pointer is stored; the map does not own the font.
void setFontFor(HWND window, Font *font) { controlFonts()[window] = font; }

}  // namespace glintwork
