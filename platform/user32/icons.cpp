// USER32 icons and cursors: LoadIconW and LoadCursorW hand out the stock ones
// (IDI_APPLICATION and its kin, IDC_ARROW and its kin) as handles; SetCursor shows
// a stock cursor as SDL's system cursor of the same kind (arrow, I-beam, wait,
// crosshair, hand) and a null one hides the pointer. Left out: icons and cursors
// from resources, drawing icons, the cursor count of ShowCursor, and WM_SETCURSOR:
// a cursor set stays until the program sets another.
#include "window_internal.h"

#include <SDL.h>

#include <map>

using namespace glintwork;

namespace {

constexpr uintptr_t kStockCursorBase = 0x20000;

HCURSOR currentCursor = nullptr;

bool stockCursorId(ULONG_PTR id) {
  return id == 32512 || id == 32513 || id == 32514 || id == 32515 || id == 32649;
}

SDL_SystemCursor systemCursorFor(ULONG_PTR id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The pointer as SDL shows it: one SDL cursor per stock cursor, made when first
// shown and kept for the run. Without video (no window yet) only the handle is kept.
void showOnHost(HCURSOR cursor) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (cursor == nullptr) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  static std::map<ULONG_PTR, SDL_Cursor *> made;
  const ULONG_PTR id = reinterpret_cast<uintptr_t>(cursor) - kStockCursorBase;
  SDL_Cursor *&sdlCursor = made[id];
  if (sdlCursor == nullptr) sdlCursor = SDL_CreateSystemCursor(systemCursorFor(id));
  if (sdlCursor != nullptr) {
    SDL_SetCursor(sdlCursor);
  } else {
    diagOnce(Module::User32, "SetCursor", "the video driver has no system cursors (%s)", SDL_GetError());
  }
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace

extern "C" {

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  GW_TRACE(Module::User32, "LoadIconW", "%s", nameForMessage(name).c_str());
  ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  if (!instance && IS_INTRESOURCE(name) && id >= 32512 && id <= 32518)
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x10000 + id));
  diag(Module::User32, "LoadIconW", "only the stock icons are available (asked for %s)",
       nameForMessage(name).c_str());
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  GW_TRACE(Module::User32, "LoadCursorW", "%s", nameForMessage(name).c_str());
  ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  if (!instance && IS_INTRESOURCE(name) && stockCursorId(id))
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(kStockCursorBase + id));
  diag(Module::User32, "LoadCursorW", "only the stock cursors are available (asked for %s)",
       nameForMessage(name).c_str());
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  GW_TRACE(Module::User32, "SetCursor", "%p", static_cast<void *>(cursor));
  const uintptr_t value = reinterpret_cast<uintptr_t>(cursor);
  if (cursor != nullptr && (value < kStockCursorBase || !stockCursorId(value - kStockCursorBase))) {
    diag(Module::User32, "SetCursor", "%p is not a cursor of LoadCursorW", static_cast<void *>(cursor));
    return currentCursor;
  }
  HCURSOR previous = currentCursor;
  if (cursor != previous) {
    currentCursor = cursor;
    showOnHost(cursor);
  }
  return previous;
}

HCURSOR WINAPI GetCursor(void) {
  GW_TRACE(Module::User32, "GetCursor");
  return currentCursor;
}

}  // extern "C"
