// USER32 keyboard focus and mouse capture: SetFocus with WM_KILLFOCUS and
// WM_SETFOCUS, a dialog remembering which control had the focus, the host's
// keyboard focus following the Win32 focus between top-level windows (and the
// other way round when the user or the window manager moves it), and SetCapture /
// ReleaseCapture with WM_CAPTURECHANGED. Left out: activation messages
// (WM_ACTIVATE, WM_NCACTIVATE), SetActiveWindow, foreground rules.
#include "window_internal.h"

#include <SDL.h>

namespace glintwork {

namespace {

struct FocusState {
  HWND focus = nullptr;
  HWND capture = nullptr;
  // The top-level window whose host keyboard focus SetFocus last asked for. The
  // host reports focus changes in the order they happened, so until it reports
  // that window gaining the focus (the request done) or losing it (it had the
  // focus already, so nothing was reported for the request, and has now given it
  // up), its reports of other windows gaining the focus date from before the
  // request and are not followed, however late they come.
  HWND hostFocusRequest = nullptr;
  bool fromHost = false;  // SetFocus runs for the host's own focus change
};

// The request, when there is one the host can still answer.
HWND pendingRequest(FocusState &s) {
  Window *w = findWindow(s.hostFocusRequest);
  if (!w || !(w->style & WS_VISIBLE)) s.hostFocusRequest = nullptr;
  return s.hostFocusRequest;
}

FocusState &state() {
  static FocusState s;
  return s;
}

}  // namespace

void forgetFocusAndCapture(HWND h) {
  FocusState &s = state();
  if (s.focus == h) s.focus = nullptr;
  if (s.capture == h) s.capture = nullptr;
}

void dropFocusAndCaptureWithin(HWND window) {
  FocusState &s = state();
  if (s.focus && isDescendant(window, s.focus)) s.focus = nullptr;
  if (s.capture && isDescendant(window, s.capture)) s.capture = nullptr;
}

void hostFocusGained(HWND top) {
  FocusState &s = state();
  if (HWND request = pendingRequest(s)) {
    if (request != top) return;  // a report from before the request
    s.hostFocusRequest = nullptr;
  }
  // A disabled window (the owner of a modal box) cannot take the focus.
  if (Window *w = findWindow(top))
    if (w->style & WS_DISABLED) return;
  HWND focus = GetFocus();
  if (focus && isDescendant(top, focus)) return;
  s.fromHost = true;
  SetFocus(top);
  s.fromHost = false;
}

void hostFocusLost(HWND top) {
  FocusState &s = state();
  if (s.hostFocusRequest == top) s.hostFocusRequest = nullptr;
}

}  // namespace glintwork

using namespace glintwork;

extern "C" {

HWND WINAPI SetFocus(HWND window) {
  GW_TRACE(Module::User32, "SetFocus", "%p", static_cast<void *>(window));
  CallScope scope;
  FocusState &s = state();
  if (window && !checkWindow(window, "SetFocus")) return nullptr;
  HWND old = s.focus;
  if (window == old) return old;
  // A dialog remembers which of its controls had the focus.
  if (Window *oldWindow = findWindow(old))
    if (isChild(*oldWindow)) {
      Window *oldTop = topLevelOf(oldWindow);
      if (oldTop && (!window || !isDescendant(oldTop->handle, window))) oldTop->lastFocus = old;
    }
  s.focus = window;
  // Moving the focus to another top-level window moves the host's keyboard focus
  // with it, so the keys follow the Win32 focus.
  Window *newTop = topLevelOf(findWindow(window));
  Window *oldTop = topLevelOf(findWindow(old));
  if (!s.fromHost && newTop && newTop != oldTop && newTop->sdl && (newTop->style & WS_VISIBLE)) {
    SDL_SetWindowInputFocus(newTop->sdl);
    s.hostFocusRequest = newTop->handle;
  }
  if (findWindow(old)) {
    invalidate(old);
    sendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  }
  if (window && s.focus == window && findWindow(window)) {
    invalidate(window);
    sendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return findWindow(old) ? old : nullptr;
}

HWND WINAPI GetFocus(void) { return findWindow(state().focus) ? state().focus : nullptr; }

HWND WINAPI SetCapture(HWND window) {
  GW_TRACE(Module::User32, "SetCapture", "%p", static_cast<void *>(window));
  FocusState &s = state();
  if (window && !checkWindow(window, "SetCapture")) return nullptr;
  HWND old = s.capture;
  s.capture = window;
  if (old && old != window && findWindow(old))
    sendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  GW_TRACE(Module::User32, "ReleaseCapture", "%s", "capture released");
  FocusState &s = state();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && findWindow(old)) sendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) { return findWindow(state().capture) ? state().capture : nullptr; }

}  // extern "C"
