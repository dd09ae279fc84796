// USER32 window data: the GWL_/GWLP_ fields and the window's cbWndExtra bytes
// (GetWindowLongPtrW and the rest), with the 32-bit forms cutting values to a LONG
// as on 64-bit Windows, and the window text through WM_SETTEXT / WM_GETTEXT.
// Left out: setting GWLP_HWNDPARENT (refused as an invalid index); a new
// GWL_EXSTYLE is only stored.
#include "window_internal.h"

namespace glintwork {

namespace {

LONG_PTR *extraSlot(Window &w, int index) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return nullptr;
  return reinterpret_cast<LONG_PTR *>(w.extra.data() + index);
}

}  // namespace

}  // namespace glintwork

using namespace glintwork;

extern "C" {

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  GW_TRACE(Module::User32, "GetWindowLongPtrW", "%p index %d", static_cast<void *>(window), index);
  Window *w = checkWindow(window, "GetWindowLongPtrW");
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(isChild(*w) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
      if (LONG_PTR *slot = extraSlot(*w, index)) return *slot;
      diag(Module::User32, "GetWindowLongPtrW", "invalid index %d", index);
      SetLastError(1413);  // ERROR_INVALID_INDEX
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  GW_TRACE(Module::User32, "SetWindowLongPtrW", "%p index %d", static_cast<void *>(window), index);
  Window *w = checkWindow(window, "SetWindowLongPtrW");
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      w->style = (static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE)) | (w->style & WS_VISIBLE);
      invalidate(window);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    default:
      if (LONG_PTR *slot = extraSlot(*w, index)) {
        old = *slot;
        *slot = value;
        return old;
      }
      diag(Module::User32, "SetWindowLongPtrW", "invalid index %d", index);
      SetLastError(1413);  // ERROR_INVALID_INDEX
      return 0;
  }
}

// The 32-bit forms: the value is a LONG, sign-extended when stored and cut to
// its low 32 bits when read, as on 64-bit Windows. Pointers need the Ptr forms.
LONG WINAPI GetWindowLongW(HWND window, int index) {
  GW_TRACE(Module::User32, "GetWindowLongW", "%p index %d", static_cast<void *>(window), index);
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    diag(Module::User32, "GetWindowLongW", "index %d holds a pointer; use GetWindowLongPtrW", index);
    SetLastError(1413);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  GW_TRACE(Module::User32, "SetWindowLongW", "%p index %d", static_cast<void *>(window), index);
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
    diag(Module::User32, "SetWindowLongW", "index %d holds a pointer; use SetWindowLongPtrW", index);
    SetLastError(1413);
    return 0;
  }
  return static_cast<LONG>(SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(value)));
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  GW_TRACE(Module::User32, "SetWindowTextW", "%p", static_cast<void *>(window));
  if (!checkWindow(window, "SetWindowTextW")) return FALSE;
  return sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  GW_TRACE(Module::User32, "GetWindowTextW", "%p", static_cast<void *>(window));
  if (!checkWindow(window, "GetWindowTextW")) return 0;
  return static_cast<int>(
      sendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

}  // extern "C"
