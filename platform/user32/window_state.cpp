// USER32 window state: visibility (ShowWindow with WM_SHOWWINDOW, the host window
// shown, hidden, minimised or restored with it, and activation moving the focus
// in), enabling (WM_ENABLE), and repaint requests (InvalidateRect and
// UpdateWindow's WM_PAINT). Left out: update regions (a request repaints the whole
// window), WM_ERASEBKGND (the layer sends none), maximising.
#include "window_internal.h"
#include "page_host.h"

#include <SDL.h>

namespace glintwork {

// Marks the window for a WM_PAINT at its next UpdateWindow and flags its top-level window's
// surface as dirty; a stale or null handle does nothing.
void invalidate(HWND handle) {
  Window *w = findWindow(handle);
  if (!w) return;
  w->needsPaint = true;
  if (Window *top = topLevelOf(w)) top->surfaceDirty = true;
}

}  // namespace glintwork

using namespace glintwork;

extern "C" {

BOOL WINAPI IsWindowVisible(HWND window) {
  GW_TRACE(Module::User32, "IsWindowVisible", "%p", static_cast<void *>(window));
  // Walks up through the parents: a window is visible only when it and every ancestor up to its
  // top-level window carry WS_VISIBLE, and a parent that is gone gives FALSE.
  for (Window *w = findWindow(window); w; w = isChild(*w) ? findWindow(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!isChild(*w)) return TRUE;
  }
  return FALSE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  GW_TRACE(Module::User32, "ShowWindow", "%p %d", static_cast<void *>(window), command);
  CallScope scope;
  Window *w = checkWindow(window, "ShowWindow");
  if (!w) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show != wasVisible) {
    // WM_SHOWWINDOW goes before the style changes, and the procedure may destroy the window, so
    // the record is looked up again; a window that went answers with its earlier visibility.
    sendMessage(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = findWindow(window);
    if (!w) return wasVisible;
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (w->sdl) {
      if (show)
        showHostWindow(*w);
      else
        SDL_HideWindow(w->sdl);
    }
    pageShow(*w, show);
    invalidate(window);
    // The parent is invalidated as well, so its painting is redone where the child appeared or
    // vanished.
    if (Window *parent = findWindow(w->parent)) invalidate(parent->handle);
    // Hiding a window that holds the focus, or whose descendant does, leaves no window with the
    // focus.
    if (!show && GetFocus() && isDescendant(window, GetFocus())) SetFocus(nullptr);
  }
  // SetFocus or the messages above may have destroyed the window, so the record is looked up once
  // more.
  w = findWindow(window);
  if (!w) return wasVisible;
  // Minimising and restoring touch only the host window, which children do not have.
  if (w->sdl) {
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE ||
        command == SW_FORCEMINIMIZE)
      SDL_MinimizeWindow(w->sdl);
    else if (command == SW_RESTORE)
      SDL_RestoreWindow(w->sdl);
  }
  // Showing a top-level window activates it: the focus moves into it.
  bool activates = command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_SHOWDEFAULT ||
                   command == SW_SHOWMAXIMIZED || command == SW_RESTORE;
  if (show && activates && !isChild(*w)) {
    HWND focus = GetFocus();
    // Focus already inside the window, say on one of its children, stays where it is; otherwise
    // the window itself takes it.
    if (!focus || !isDescendant(window, focus)) SetFocus(window);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) {
  GW_TRACE(Module::User32, "UpdateWindow", "%p", static_cast<void *>(window));
  CallScope scope;
  Window *w = checkWindow(window, "UpdateWindow");
  if (!w) return FALSE;
  // Only a window marked by invalidate and visible gets WM_PAINT; its mark is cleared only if it
  // still exists afterwards.
  if (w->needsPaint && (w->style & WS_VISIBLE)) {
    sendMessage(window, WM_PAINT, 0, 0);
    if (Window *after = findWindow(window)) after->needsPaint = false;
  }
  paintDirtyWindows();
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT *rect, BOOL erase) {
  GW_TRACE(Module::User32, "InvalidateRect", "%p", static_cast<void *>(window));
  (void)rect;
  (void)erase;
  // A null handle invalidates every live window in creation order; rect and erase are ignored, so
  // each request repaints a whole window.
  if (!window) {
    for (HWND h : allWindows()) invalidate(h);
    return TRUE;
  }
  if (!checkWindow(window, "InvalidateRect")) return FALSE;
  invalidate(window);
  return TRUE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  GW_TRACE(Module::User32, "EnableWindow", "%p %d", static_cast<void *>(window), enable);
  Window *w = checkWindow(window, "EnableWindow");
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  else
    w->style |= WS_DISABLED;
  // WM_ENABLE goes only on a change: a disabled window being enabled, or an enabled one being
  // disabled. A nonzero `enable` other than 1 counts as TRUE.
  if (wasDisabled == (enable ? TRUE : FALSE)) sendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  invalidate(window);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  GW_TRACE(Module::User32, "IsWindowEnabled", "%p", static_cast<void *>(window));
  Window *w = findWindow(window);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

}  // extern "C"
