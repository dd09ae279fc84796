// USER32 window geometry: the fixed frame and client area of every window,
// coordinates between client, parent and screen, hit-testing children, the
// cascade that places CW_USEDEFAULT windows, and moving and sizing (MoveWindow,
// with WM_SIZE and WM_MOVE). Left out: SetWindowPos, window placement, window
// regions.
#include "window_internal.h"

#include <algorithm>

namespace glintwork {

// Per-edge thickness of a top-level window's frame. A thick frame wins over a caption or dialog
// frame. WS_CAPTION is two bits, so both must be set to count as a caption. For example,
// WS_OVERLAPPEDWINDOW gives border 4 and caption 19, so the insets are {4,23,4,4};
// WS_EX_CLIENTEDGE adds 2 on every side.
RECT frameInsets(DWORD style, DWORD exStyle) {
  int border = 0;
  if (style & WS_THICKFRAME)
    border = 4;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) ||
           (style & DS_MODALFRAME))
    border = 3;
  else if (style & WS_BORDER)
    border = 1;
  int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
  int caption = ((style & WS_CAPTION) == WS_CAPTION) ? 19 : 0;
  return RECT{border + edge, border + caption + edge, border + edge, border + edge};
}

RECT insetsOf(const Window &w) {
  // A child gets no caption or thick frame whatever its style: only 1 for WS_BORDER plus 2 for a
  // client edge, on all four sides.
  if (isChild(w)) {
    int b = (w.style & WS_BORDER) ? 1 : 0;
    int e = (w.exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
    return RECT{b + e, b + e, b + e, b + e};
  }
  return frameInsets(w.style, w.exStyle);
}

SIZE clientSize(const Window &w) {
  RECT in = insetsOf(w);
  LONG cx = (w.rect.right - w.rect.left) - in.left - in.right;
  LONG cy = (w.rect.bottom - w.rect.top) - in.top - in.bottom;
  // Clamped so that a window smaller than its frame reports an empty client area: a width of 6
  // with insets 4 and 4 gives 0, not -2.
  return SIZE{std::max<LONG>(cx, 0), std::max<LONG>(cy, 0)};
}

POINT clientOriginOnScreen(const Window &w) {
  RECT in = insetsOf(w);
  POINT p{w.rect.left + in.left, w.rect.top + in.top};
  // A child's rect is relative to its parent's client area, so the recursion adds each ancestor's
  // client origin until it reaches a top-level window, whose rect is already in screen
  // coordinates.
  if (isChild(w)) {
    if (Window *parent = findWindow(w.parent)) {
      POINT o = clientOriginOnScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

POINT offsetInTopLevel(const Window &w) {
  POINT p{0, 0};
  const Window *cur = &w;
  while (isChild(*cur)) {
    p.x += cur->rect.left;
    p.y += cur->rect.top;
    Window *parent = findWindow(cur->parent);
    if (!parent) break;
    // Insets are added only for child parents; once the walk reaches the top-level window its
    // frame is not counted, so the result is measured from that window's client corner.
    if (isChild(*parent)) {
      RECT in = insetsOf(*parent);
      p.x += in.left;
      p.y += in.top;
    }
    cur = parent;
  }
  return p;
}

// Descends level by level, taking the first visible, enabled, non-transparent child containing the
// point. The right and bottom edges are excluded. Point is rebased in place, so on return it is in
// the returned window's client coordinates.
HWND childFromPoint(HWND top, POINT &point) {
  Window *cur = findWindow(top);
  while (cur) {
    Window *hit = nullptr;
    for (HWND ch : cur->children) {
      Window *c = findWindow(ch);
      if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
      if (point.x < c->rect.left || point.x >= c->rect.right || point.y < c->rect.top ||
          point.y >= c->rect.bottom)
        continue;
      if (c->windowClass->ops.transparent && c->windowClass->ops.transparent(*c)) continue;
      hit = c;
      break;
    }
    // No child contains the point, so the current window is the hit.
    if (!hit) return cur->handle;
    RECT in = insetsOf(*hit);
    point.x -= hit->rect.left + in.left;
    point.y -= hit->rect.top + in.top;
    cur = hit;
  }
  return top;
}

POINT defaultPosition() {
  static int cascade = 0;
  // The static counter is shared by every window: calls 0 to 7 give 64,64 up to 288,288, and the
  // ninth starts again at 64,64.
  int step = cascade++ % 8;
  return POINT{64 + 32 * step, 64 + 32 * step};
}

void sendSizeAndMove(HWND h) {
  Window *w = findWindow(h);
  if (!w) return;
  SIZE cs = clientSize(*w);
  sendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
  // Looked up again because the WM_SIZE handler may have destroyed the window.
  w = findWindow(h);
  if (!w) return;
  // A child's WM_MOVE carries its client origin in the parent's client coordinates; a top-level
  // window's carries screen coordinates.
  POINT o = isChild(*w) ? POINT{w->rect.left + insetsOf(*w).left, w->rect.top + insetsOf(*w).top}
                        : clientOriginOnScreen(*w);
  sendMessage(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
}

}  // namespace glintwork

using namespace glintwork;

extern "C" {

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  GW_TRACE(Module::User32, "GetWindowRect", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "GetWindowRect");
  if (!w || !rect) {
    if (w) diag(Module::User32, "GetWindowRect", "null rectangle");
    return FALSE;
  }
  if (!isChild(*w)) {
    *rect = w->rect;
    return TRUE;
  }
  POINT o{0, 0};
  // A child whose parent cannot be found keeps its rect unshifted.
  if (Window *parent = findWindow(w->parent)) o = clientOriginOnScreen(*parent);
  *rect = RECT{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  GW_TRACE(Module::User32, "GetClientRect", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "GetClientRect");
  if (!w || !rect) {
    if (w) diag(Module::User32, "GetClientRect", "null rectangle");
    return FALSE;
  }
  SIZE cs = clientSize(*w);
  *rect = RECT{0, 0, cs.cx, cs.cy};
  return TRUE;
}

// Grows a client rect by the top-level frame insets, with no menu bar: {0,0,640,480} with
// WS_OVERLAPPEDWINDOW becomes {-4,-23,644,484}.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  GW_TRACE(Module::User32, "AdjustWindowRectEx", "style 0x%08x ex 0x%08x", static_cast<unsigned>(style),
           static_cast<unsigned>(exStyle));
  if (!rect) {
    diag(Module::User32, "AdjustWindowRectEx", "null rectangle");
    return FALSE;
  }
  if (menu) diagOnce(Module::User32, "AdjustWindowRectEx", "menus are not supported; no menu bar is added");
  RECT in = frameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  GW_TRACE(Module::User32, "ClientToScreen", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "ClientToScreen");
  if (!w || !point) return FALSE;
  POINT o = clientOriginOnScreen(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  GW_TRACE(Module::User32, "ScreenToClient", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "ScreenToClient");
  if (!w || !point) return FALSE;
  POINT o = clientOriginOnScreen(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  GW_TRACE(Module::User32, "MoveWindow", "%p %d,%d %dx%d", static_cast<void *>(window), x, y, width, height);
  CallScope scope;
  Window *w = checkWindow(window, "MoveWindow");
  if (!w) return FALSE;
  if (isChild(*w))
    if (Window *top = topLevelOf(findWindow(w->parent))) top->surfaceDirty = true;
  // Negative sizes become zero, so right is never less than left.
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  applyTopLevelGeometry(*w);
  if (repaint) invalidate(window);
  if (Window *top = topLevelOf(w)) top->surfaceDirty = true;
  // WM_SIZE and WM_MOVE are sent even when the rect did not change.
  sendSizeAndMove(window);
  return TRUE;
}

}  // extern "C"
