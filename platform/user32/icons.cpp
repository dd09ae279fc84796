// USER32 icons and cursors: LoadIconW and LoadCursorW hand out the stock ones
// (IDI_APPLICATION and its kin, IDC_ARROW and its kin) as handles; the stock icons
// have pictures, drawn by the layer in the shapes Windows uses, which message boxes
// show and host windows carry as their icon; SetCursor shows a stock cursor as
// SDL's system cursor of the same kind (arrow, I-beam, wait, crosshair, hand) and a
// null one hides the pointer. Left out: icons and cursors from resources, DrawIcon,
// the cursor count of ShowCursor, and WM_SETCURSOR: a cursor set stays until the
// program sets another.
#include "window_internal.h"

#include <SDL.h>

#include <cmath>
#include <map>

namespace glintwork {

namespace {

constexpr uintptr_t kStockIconBase = 0x10000;

// A bar of the given thickness from (x0, y0) to (x1, y1), as a polygon.
std::vector<std::pair<double, double>> bar(double x0, double y0, double x1, double y1, double w0, double w1) {
  double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  double nx = -dy / len, ny = dx / len;
  return {{x0 + nx * w0 / 2, y0 + ny * w0 / 2},
          {x1 + nx * w1 / 2, y1 + ny * w1 / 2},
          {x1 - nx * w1 / 2, y1 - ny * w1 / 2},
          {x0 - nx * w0 / 2, y0 - ny * w0 / 2}};
}

// The application icon: a window with a blue title bar.
void drawApplicationIcon(SDL_Surface *s, int x, int y) {
  const Color edge{64, 64, 64}, title{0, 84, 166}, client{255, 255, 255}, shade{200, 200, 200};
  fillRect(s, x + 2, y + 4, 28, 25, edge);
  fillRect(s, x + 3, y + 5, 26, 6, title);
  fillRect(s, x + 3, y + 11, 26, 17, client);
  fillRect(s, x + 24, y + 6, 4, 4, client);
  fillRect(s, x + 5, y + 14, 14, 2, shade);
  fillRect(s, x + 5, y + 18, 20, 2, shade);
  fillRect(s, x + 5, y + 22, 17, 2, shade);
}

}  // namespace

// The four icons in a 32 x 32 px square at (x, y), in the shapes Windows uses: a
// yellow warning triangle with "!", a red disc with a white cross, blue discs with
// a white "i" or "?".
void drawIcon(SDL_Surface *s, MessageBoxIcon icon, int x, int y) {
  const Color warningFill{252, 196, 38}, warningEdge{196, 128, 0};
  const Color errorFill{218, 44, 44}, errorEdge{150, 20, 20};
  const Color infoFill{38, 104, 204}, infoEdge{20, 62, 140};
  const Color white{255, 255, 255}, black{0, 0, 0};
  double cx = x + 16.0, cy = y + 16.0;
  switch (icon) {
    case MessageBoxIcon::Warning: {
      std::vector<std::pair<double, double>> triangle{
          {cx, y + 1.5}, {x + 31.0, y + 29.5}, {x + 1.0, y + 29.5}};
      fillPolygon(s, triangle, warningFill);
      strokePolygon(s, triangle, warningEdge);
      fillPolygon(s, bar(cx, y + 10.0, cx, y + 21.0, 3.6, 2.4), black);
      fillCircle(s, cx, y + 25.0, 1.6, black);
      break;
    }
    case MessageBoxIcon::Error:
      fillCircle(s, cx, cy, 15.0, errorEdge);
      fillCircle(s, cx, cy, 14.0, errorFill);
      fillPolygon(s, bar(cx - 6.5, cy - 6.5, cx + 6.5, cy + 6.5, 3.4, 3.4), white);
      fillPolygon(s, bar(cx + 6.5, cy - 6.5, cx - 6.5, cy + 6.5, 3.4, 3.4), white);
      break;
    case MessageBoxIcon::Information:
    case MessageBoxIcon::Question:
      fillCircle(s, cx, cy, 15.0, infoEdge);
      fillCircle(s, cx, cy, 14.0, infoFill);
      if (icon == MessageBoxIcon::Information) {
        fillCircle(s, cx, y + 9.0, 2.2, white);
        fillPolygon(s, bar(cx, y + 13.5, cx, y + 25.5, 3.6, 3.6), white);
      } else if (Font *big = dialogFont(20)) {
        std::wstring mark = L"?";
        drawText(s, big, mark, x + (32 - textWidth(big, mark)) / 2 + 1, y + (32 - fontHeight(big)) / 2 + 1,
                 white);
      }
      break;
    case MessageBoxIcon::None: break;
  }
}

SDL_Surface *stockIconPicture(HICON icon) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(icon);
  if (value < kStockIconBase + 32512 || value > kStockIconBase + 32518) return nullptr;
  const int id = static_cast<int>(value - kStockIconBase);
  static SDL_Surface *pictures[7] = {};
  SDL_Surface *&picture = pictures[id - 32512];
  if (picture) return picture;
  picture = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return nullptr;
  SDL_FillRect(picture, nullptr, 0);  // transparent
  switch (id) {
    case 32513: drawIcon(picture, MessageBoxIcon::Error, 0, 0); break;        // IDI_HAND
    case 32514: drawIcon(picture, MessageBoxIcon::Question, 0, 0); break;     // IDI_QUESTION
    case 32515: drawIcon(picture, MessageBoxIcon::Warning, 0, 0); break;      // IDI_EXCLAMATION
    case 32516: drawIcon(picture, MessageBoxIcon::Information, 0, 0); break;  // IDI_ASTERISK
    default: drawApplicationIcon(picture, 0, 0); break;  // IDI_APPLICATION, IDI_WINLOGO, IDI_SHIELD
  }
  return picture;
}

}  // namespace glintwork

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
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(kStockIconBase + id));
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
