// COMCTL32: InitCommonControlsEx and the horizontal trackbar (msctls_trackbar32).
// The trackbar keeps a range (0-100 until set), a position always inside it, a
// line size 1 and a page size of a fifth of the range unless set. Dragging the
// thumb, clicking the channel (one page towards the click) and the keys (arrows
// +-1, Page Up/Down +-page, Home/End) while it has the focus move it and tell
// the parent through WM_HSCROLL with the trackbar in LPARAM; a drag ends with
// TB_THUMBPOSITION and TB_ENDTRACK, a click or key with TB_ENDTRACK. Setting the
// position or range by message tells nobody. Geometry as comctl32 6 lays out a
// default horizontal trackbar: the channel 8 px in from each end and 9 px from
// the top, 4 px thick; the thumb's rectangle 11 x 21 px, 2 px from the top, its
// left edge at the channel's plus the travel's share of the position, truncated;
// the thumb drawn inside it, pointing down.
// Left out: vertical trackbars (refused at creation), selection ranges, tooltips,
// buddy windows, auto-repeat while the mouse is held on the channel.
#include "../user32/user32_internal.h"

#include <commctrl.h>

#include <SDL.h>

#include <algorithm>

namespace glintwork {

namespace {

constexpr int kChannelInset = 8;
constexpr int kChannelTop = 9;
constexpr int kChannelHeight = 4;
constexpr int kThumbWidth = 11;
constexpr int kThumbTop = 2;  // the thumb's rectangle, whatever the control's height
constexpr int kThumbLength = 21;
constexpr int kThumbInset = 1;  // the drawn thumb lies a pixel inside it, top and bottom
constexpr int kThumbBody = 14;  // the straight part; the point adds 5 px
constexpr int kThumbDrawn = kThumbLength - 2 * kThumbInset;

enum class Drag { None, Thumb, Page };

struct Trackbar {
  LONG min = 0, max = 100, pos = 0;
  LONG line = 1;
  LONG page = 20;
  bool pageSet = false;  // TBM_SETPAGESIZE given: the range no longer sets it
  LONG ticFrequency = 1;
  Drag drag = Drag::None;
  int dragOffset = 0;  // cursor x minus thumb centre when the drag began
};

Trackbar &state(Window &w) {
  if (!w.control) w.control = std::make_shared<Trackbar>();
  return *static_cast<Trackbar *>(w.control.get());
}

LONG clampPos(const Trackbar &t, LONG pos) { return std::clamp(pos, t.min, std::max(t.min, t.max)); }

void rangeChanged(Trackbar &t) {
  if (t.max < t.min) t.max = t.min;
  if (!t.pageSet) t.page = std::max<LONG>((t.max - t.min) / 5, 1);
  t.pos = clampPos(t, t.pos);
}

RECT channelRect(const Window &w) {
  SIZE cs = clientSize(w);
  return RECT{kChannelInset, kChannelTop, std::max<LONG>(cs.cx - kChannelInset, kChannelInset + kThumbWidth),
              kChannelTop + kChannelHeight};
}

// Thumb's left edge for a position: the travel (channel less the thumb) times the
// position's share of the range, truncated as comctl32 does, not rounded.
LONG thumbLeft(const Window &w, const Trackbar &t, LONG pos) {
  RECT ch = channelRect(w);
  long long travel = ch.right - ch.left - kThumbWidth;
  if (t.max <= t.min || travel <= 0) return ch.left;
  return ch.left + static_cast<LONG>(travel * (pos - t.min) / (t.max - t.min));
}

// Thumb centre (x) for a position.
double thumbCentre(const Window &w, const Trackbar &t, LONG pos) {
  return thumbLeft(w, t, pos) + kThumbWidth / 2.0;
}

RECT thumbRect(const Window &w, const Trackbar &t) {
  LONG left = thumbLeft(w, t, t.pos);
  return RECT{left, kThumbTop, left + kThumbWidth, kThumbTop + kThumbLength};
}

LONG posFromCentre(const Window &w, const Trackbar &t, double centre) {
  RECT ch = channelRect(w);
  double travel = static_cast<double>(ch.right - ch.left - kThumbWidth);
  if (travel <= 0 || t.max <= t.min) return t.min;
  double f = (centre - ch.left - kThumbWidth / 2.0) / travel;
  auto pos = static_cast<LONG>(t.min + f * (t.max - t.min) + (f >= 0 ? 0.5 : -0.5));
  return clampPos(t, pos);
}

void notify(HWND h, WORD code, LONG pos = 0) {
  Window *w = findWindow(h);
  if (!w || !findWindow(w->parent)) return;
  WPARAM wp = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, static_cast<WORD>(pos))
                                                                  : MAKEWPARAM(code, 0);
  sendMessage(w->parent, WM_HSCROLL, wp, reinterpret_cast<LPARAM>(h));
}

// Moves to a position the user asked for and reports it with `code`.
void userMove(HWND h, LONG pos, WORD code) {
  Window *w = findWindow(h);
  if (!w) return;
  Trackbar &t = state(*w);
  pos = clampPos(t, pos);
  if (pos == t.pos) return;
  t.pos = pos;
  invalidate(h);
  notify(h, code, pos);
}

// The TBM_ messages: range, position, page and line sizes, tick frequency and the
// parts' rectangles. Setting them by message tells nobody.
LRESULT trackbarMessage(HWND h, Window &w, UINT message, WPARAM wParam, LPARAM lParam) {
  Trackbar &t = state(w);
  switch (message) {
    case TBM_GETPOS: return t.pos;
    case TBM_GETRANGEMIN: return t.min;
    case TBM_GETRANGEMAX: return t.max;
    case TBM_SETPOS:
      t.pos = clampPos(t, static_cast<LONG>(lParam));
      if (wParam) invalidate(h);
      return 0;
    case TBM_SETRANGE:
      t.min = static_cast<short>(LOWORD(lParam));
      t.max = static_cast<short>(HIWORD(lParam));
      rangeChanged(t);
      if (wParam) invalidate(h);
      return 0;
    case TBM_SETRANGEMIN:
      t.min = static_cast<LONG>(lParam);
      rangeChanged(t);
      if (wParam) invalidate(h);
      return 0;
    case TBM_SETRANGEMAX:
      t.max = static_cast<LONG>(lParam);
      rangeChanged(t);
      if (wParam) invalidate(h);
      return 0;
    case TBM_SETPAGESIZE: {
      LONG old = t.page;
      t.page = static_cast<LONG>(lParam);
      t.pageSet = true;
      return old;
    }
    case TBM_GETPAGESIZE: return t.page;
    case TBM_SETLINESIZE: {
      LONG old = t.line;
      t.line = static_cast<LONG>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return t.line;
    case TBM_SETTICFREQ:
      t.ticFrequency = std::max<LONG>(static_cast<LONG>(wParam), 1);
      invalidate(h);
      return 0;
    case TBM_GETTHUMBRECT:
      if (auto *r = reinterpret_cast<RECT *>(lParam)) *r = thumbRect(w, t);
      return 0;
    case TBM_GETCHANNELRECT:
      if (auto *r = reinterpret_cast<RECT *>(lParam)) *r = channelRect(w);
      return 0;
    default:
      diagOnce(Module::Comctl32, "trackbar", "message WM_USER+%u is not supported", message - WM_USER);
      return 0;
  }
}

// A press on the thumb starts a drag; one beside it moves a page towards it.
void buttonDown(HWND h, LPARAM lParam) {
  SetFocus(h);
  Window *w = findWindow(h);
  if (!w) return;
  Trackbar &t = state(*w);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  RECT th = thumbRect(*w, t);
  SetCapture(h);
  if (x >= th.left && x < th.right && y >= th.top && y < th.bottom) {
    t.drag = Drag::Thumb;
    t.dragOffset = x - static_cast<int>(thumbCentre(*w, t, t.pos) + 0.5);
    invalidate(h);
  } else {
    t.drag = Drag::Page;
    bool before = x < thumbCentre(*w, t, t.pos);
    userMove(h, before ? t.pos - t.page : t.pos + t.page, before ? TB_PAGEUP : TB_PAGEDOWN);
  }
}

// Releasing the button ends a drag with TB_THUMBPOSITION, and any press with TB_ENDTRACK.
void buttonUp(HWND h, Trackbar &t) {
  Drag was = t.drag;
  t.drag = Drag::None;
  if (GetCapture() == h) ReleaseCapture();
  if (was == Drag::Thumb) {
    invalidate(h);
    notify(h, TB_THUMBPOSITION, t.pos);
  }
  if (was != Drag::None) notify(h, TB_ENDTRACK);
}

// The position a navigation key asks for and the code it is reported with;
// false for any other key.
bool keyMove(const Trackbar &t, WPARAM key, LONG &pos, WORD &code) {
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      pos = t.pos - t.line;
      code = TB_LINEUP;
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      pos = t.pos + t.line;
      code = TB_LINEDOWN;
      return true;
    case VK_PRIOR:
      pos = t.pos - t.page;
      code = TB_PAGEUP;
      return true;
    case VK_NEXT:
      pos = t.pos + t.page;
      code = TB_PAGEDOWN;
      return true;
    case VK_HOME:
      pos = t.min;
      code = TB_TOP;
      return true;
    case VK_END:
      pos = t.max;
      code = TB_BOTTOM;
      return true;
    default: return false;
  }
}

LRESULT CALLBACK trackbarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = findWindow(h);
  if (!w) return 0;
  if (message >= WM_USER && message < WM_USER + 64) return trackbarMessage(h, *w, message, wParam, lParam);
  Trackbar &t = state(*w);
  LONG pos = 0;
  WORD code = 0;
  switch (message) {
    case WM_CREATE:
      if (w->style & TBS_VERT) {
        diag(Module::Comctl32, "trackbar", "vertical trackbars are not supported");
        return -1;
      }
      return 0;
    case WM_LBUTTONDOWN: buttonDown(h, lParam); return 0;
    case WM_MOUSEMOVE:
      if (t.drag == Drag::Thumb)
        userMove(h, posFromCentre(*w, t, GET_X_LPARAM(lParam) - t.dragOffset), TB_THUMBTRACK);
      return 0;
    case WM_LBUTTONUP: buttonUp(h, t); return 0;
    case WM_CAPTURECHANGED:
      if (t.drag != Drag::None && reinterpret_cast<HWND>(lParam) != h) {
        t.drag = Drag::None;
        invalidate(h);
      }
      return 0;
    case WM_KEYDOWN:
      if (!keyMove(t, wParam, pos, code)) return DefWindowProcW(h, message, wParam, lParam);
      userMove(h, pos, code);
      return 0;
    case WM_KEYUP:
      if (!keyMove(t, wParam, pos, code)) return DefWindowProcW(h, message, wParam, lParam);
      notify(h, TB_ENDTRACK);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: invalidate(h); return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

void paintTrackbar(Window &w, SDL_Surface *s, int x, int y) {
  Trackbar &t = state(w);
  RECT ch = channelRect(w);
  Color edge{174, 174, 174};
  fillRect(s, x + ch.left, y + ch.top, ch.right - ch.left, ch.bottom - ch.top, edge);
  fillRect(s, x + ch.left + 1, y + ch.top + 1, ch.right - ch.left - 2, ch.bottom - ch.top - 2, colors::light);

  if ((w.style & TBS_AUTOTICKS) && !(w.style & TBS_NOTICKS) && t.max > t.min) {
    double last = -10;
    int tickY = y + kThumbTop + kThumbInset + kThumbDrawn + 1;
    for (LONG p = t.min; p <= t.max; p += t.ticFrequency) {
      double cx = thumbCentre(w, t, p);
      if (p != t.min && p != t.max && cx - last < 3) continue;
      fillRect(s, x + static_cast<int>(cx), tickY, 1, 3, colors::text);
      last = cx;
    }
  }

  RECT th = thumbRect(w, t);
  bool active = t.drag == Drag::Thumb;
  double l = x + th.left + 0.5, r = x + th.right - 0.5, top = y + th.top + kThumbInset + 0.5;
  double body = top + kThumbBody - 1, tip = y + th.top + kThumbInset + kThumbDrawn - 0.5, mid = (l + r) / 2;
  std::vector<std::pair<double, double>> outline{{l, top}, {r, top}, {r, body}, {mid, tip}, {l, body}};
  fillPolygon(
      s, {{l - 0.5, top - 0.5}, {r + 0.5, top - 0.5}, {r + 0.5, body}, {mid, tip + 0.5}, {l - 0.5, body}},
      active ? Color{204, 228, 247} : colors::light);
  strokePolygon(s, outline, active ? colors::accent : edge);

  if (GetFocus() == w.handle) {
    SIZE cs = clientSize(w);
    for (int i = 0; i < cs.cx; i += 2) {
      fillRect(s, x + i, y, 1, 1, colors::text);
      fillRect(s, x + i, y + cs.cy - 1, 1, 1, colors::text);
    }
    for (int i = 0; i < cs.cy; i += 2) {
      fillRect(s, x, y + i, 1, 1, colors::text);
      fillRect(s, x + cs.cx - 1, y + i, 1, 1, colors::text);
    }
  }
}

void registerTrackbar() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = trackbarProc;
  wc.lpszClassName = TRACKBAR_CLASSW;
  ControlOps ops;
  ops.paint = paintTrackbar;
  registerSystemClass(wc, ops, 0);
}

}  // namespace

}  // namespace glintwork

using namespace glintwork;

extern "C" {

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *init) {
  GW_TRACE(Module::Comctl32, "InitCommonControlsEx", "0x%x", init ? static_cast<unsigned>(init->dwICC) : 0u);
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    diag(Module::Comctl32, "InitCommonControlsEx", "%s",
         init ? "dwSize is not sizeof(INITCOMMONCONTROLSEX)" : "null");
    return FALSE;
  }
  const DWORD available = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
  if (init->dwICC & ICC_BAR_CLASSES) registerTrackbar();
  if (init->dwICC & ~available) {
    diag(Module::Comctl32, "InitCommonControlsEx",
         "classes 0x%x are not available (only the trackbar of ICC_BAR_CLASSES)",
         static_cast<unsigned>(init->dwICC & ~available));
    return FALSE;
  }
  return TRUE;
}

void WINAPI InitCommonControls(void) { registerTrackbar(); }

}  // extern "C"
