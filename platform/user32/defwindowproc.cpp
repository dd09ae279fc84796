// USER32's default window procedure and CallWindowProcW. DefWindowProcW accepts
// WM_NCCREATE, destroys the window on WM_CLOSE, turns SC_CLOSE and Alt+F4 into
// WM_CLOSE, minimises and restores on those system commands, validates on
// WM_PAINT, keeps the window text (and the host window's title) and hands a child's
// WM_MOUSEWHEEL on to its parent; every other message gets 0. Left out: the other non-client messages, the
// system menu, WM_SETCURSOR.
#include "window_internal.h"
#include "page_host.h"

#include <SDL.h>

#include <algorithm>
#include <cwchar>

using namespace glintwork;

extern "C" {

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GW_TRACE(Module::User32, "CallWindowProcW", "%p 0x%04x", static_cast<void *>(window), message);
  if (!proc) return 0;
  CallScope scope;
  return proc(window, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GW_TRACE(Module::User32, "DefWindowProcW", "%p 0x%04x", static_cast<void *>(window), message);
  Window *w = findWindow(window);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: return sendMessage(window, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window.
      if (wParam == VK_F4 && (lParam & (1L << 29)))
        if (Window *top = topLevelOf(w)) postMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT: w->needsPaint = false; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      applyTopLevelTitle(*w);
      pageTitle(*w);
      invalidate(window);
      return TRUE;
    case WM_GETTEXT: {
      auto *out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::wmemcpy(out, w->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_MOUSEWHEEL:
      // Up the parent chain until a window handles it; a top-level window ends it.
      if ((w->style & WS_CHILD) && GetParent(window))
        return sendMessage(GetParent(window), message, wParam, lParam);
      return 0;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    default: return 0;
  }
}

}  // extern "C"
