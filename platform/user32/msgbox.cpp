// USER32 message boxes. The line "caption: text" always goes to standard error, so
// a headless run and the tests see every box. With a display the box is a modal
// window of the layer's own class (the caption is its title, drawn by the host's
// frame), laid out as Wine lays out an OK box at 96 DPI (icon 32 px at the left,
// the text wrapped at blanks to at most 266 px, a 52 x 26 px OK button centred
// below, 12 px side and 8 px vertical margins); its modal loop dispatches every window's messages, keeps the
// owner disabled, and ends on Enter, Space, Escape, Alt+F4, the close box or a
// click on OK. Without a display (SDL_VIDEODRIVER=offscreen or dummy) the line is
// all, and the box returns IDOK at once. Left out, refused with 0: every button set
// but MB_OK. Left out and ignored (said once): MB_HELP, default-button, modality,
// placement and reading-order flags; tabs are not expanded.
#include "user32_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace glintwork {

namespace {

const wchar_t kBoxClass[] = L"GlintworkMessageBox";

// Pixels at 96 DPI, as measured on Wine's boxes (Tahoma 8 pt).
constexpr int kSideMargin = 12;
constexpr int kTopMargin = 8;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;  // between the icon and the text
constexpr int kWrapWidth = 266;
constexpr int kButtonGap = 8;  // above and below the button
constexpr int kButtonWidth = 52;
constexpr int kButtonHeight = 26;
constexpr int kMinClientWidth = 98;
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr UINT kKnownFlags = MB_TYPEMASK | MB_ICONMASK;

struct BoxState {
  MessageBoxLayout layout;
  MessageBoxIcon icon = MessageBoxIcon::None;
  int result = 0;  // 0 while the box runs
};

BoxState *boxState(HWND box) {
  Window *w = findWindow(box);
  if (!w || !w->control || w->windowClass->name != kBoxClass) return nullptr;
  return static_cast<BoxState *>(w->control.get());
}

bool displayExists() {
  if (!ensureVideo("MessageBoxW")) return false;
  const char *driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

MessageBoxIcon iconFor(UINT type) {
  switch (type & MB_ICONMASK) {
    case 0: return MessageBoxIcon::None;
    case MB_ICONHAND: return MessageBoxIcon::Error;
    case MB_ICONQUESTION: return MessageBoxIcon::Question;
    case MB_ICONEXCLAMATION: return MessageBoxIcon::Warning;
    case MB_ICONASTERISK: return MessageBoxIcon::Information;
    default:
      diagOnce(Module::User32, "MessageBoxW", "icon 0x%x is not one of the four; the box shows none",
               static_cast<unsigned>(type & MB_ICONMASK));
      return MessageBoxIcon::None;
  }
}

// A line without the blanks at its end, which take no room at a break.
std::wstring trimmedEnd(const std::wstring &line) {
  size_t end = line.find_last_not_of(L' ');
  return end == std::wstring::npos ? std::wstring() : line.substr(0, end + 1);
}

// One paragraph (no line breaks) wrapped at its blanks: a word joins the line when
// the line with it is at most `width` wide; a word wider than that stands alone.
void wrapParagraph(Font *font, const std::wstring &text, int width, std::vector<std::wstring> &lines) {
  std::wstring line;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] == L' ') ++j;
    size_t wordStart = j;
    while (j < text.size() && text[j] != L' ') ++j;
    std::wstring candidate = line + text.substr(i, j - i);
    if (!line.empty() && wordStart < j && textWidth(font, trimmedEnd(candidate)) > width) {
      lines.push_back(trimmedEnd(line));
      line = text.substr(wordStart, j - wordStart);
    } else {
      line = candidate;
    }
    i = j;
  }
  lines.push_back(trimmedEnd(line));
}

// A line wider than `width` (one long word) cut where the characters stop fitting.
void splitLongLine(Font *font, const std::wstring &line, int width, std::vector<std::wstring> &out) {
  std::wstring rest = line;
  while (textWidth(font, rest) > width && rest.size() > 1) {
    size_t fit = 1;
    while (fit < rest.size() && textWidth(font, rest.substr(0, fit + 1)) <= width) ++fit;
    out.push_back(rest.substr(0, fit));
    rest = rest.substr(fit);
  }
  out.push_back(rest);
}

// A bar of the given thickness from (x0, y0) to (x1, y1), as a polygon.
std::vector<std::pair<double, double>> bar(double x0, double y0, double x1, double y1, double w0, double w1) {
  double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  double nx = -dy / len, ny = dx / len;
  return {{x0 + nx * w0 / 2, y0 + ny * w0 / 2},
          {x1 + nx * w1 / 2, y1 + ny * w1 / 2},
          {x1 - nx * w1 / 2, y1 - ny * w1 / 2},
          {x0 - nx * w0 / 2, y0 - ny * w0 / 2}};
}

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

void paintBox(Window &w, SDL_Surface *s, int x, int y) {
  auto *st = static_cast<BoxState *>(w.control.get());
  if (!st) return;
  const MessageBoxLayout &l = st->layout;
  if (st->icon != MessageBoxIcon::None) drawIcon(s, st->icon, x + l.icon.left, y + l.icon.top);
  Font *font = fontFor(w);
  int lineHeight = fontHeight(font);
  for (size_t i = 0; i < l.lines.size(); ++i)
    drawText(s, font, l.lines[i], x + l.text.left, y + l.text.top + static_cast<int>(i) * lineHeight,
             colors::text);
}

void finish(HWND box, int result) {
  if (BoxState *st = boxState(box))
    if (!st->result) st->result = result;
}

LRESULT CALLBACK boxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Only OK is offered: Escape (IDCANCEL) and the close box answer OK too.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) finish(h, IDOK);
      return 0;
    case WM_CLOSE: finish(h, IDOK); return 0;
    case WM_SETFOCUS:
      if (HWND ok = GetDlgItem(h, IDOK)) SetFocus(ok);
      return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

void registerBoxClass() {
  registerUser32Classes();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = boxProc;
  wc.lpszClassName = kBoxClass;
  ControlOps ops;
  ops.paint = paintBox;
  registerSystemClass(wc, ops, 0);
}

// What the dialog manager makes of a key for the box: Enter presses the default
// button, Escape cancels. True when the message was used up.
bool boxKey(HWND box, const MSG &m) {
  if (m.message != WM_KEYDOWN || !m.hwnd || !isDescendant(box, m.hwnd)) return false;
  if (m.wParam == VK_RETURN) {
    sendMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return true;
  }
  if (m.wParam == VK_ESCAPE) {
    sendMessage(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  }
  return false;
}

// Where the box goes: the middle of the display that shows the owner (or the first).
POINT centredOnDisplay(HWND owner, SIZE outer) {
  int display = 0;
  if (Window *o = topLevelOf(findWindow(owner)))
    if (o->sdl) display = std::max(0, SDL_GetWindowDisplayIndex(o->sdl));
  SDL_Rect bounds{0, 0, 1024, 768};
  SDL_GetDisplayBounds(display, &bounds);
  return POINT{bounds.x + (bounds.w - outer.cx) / 2, bounds.y + (bounds.h - outer.cy) / 2};
}

int displayWidth() {
  SDL_Rect bounds{0, 0, 1024, 768};
  SDL_GetDisplayBounds(0, &bounds);
  return bounds.w;
}

}  // namespace

std::vector<std::wstring> wrapMessageText(Font *font, const std::wstring &text, int width, int maxWidth) {
  std::vector<std::wstring> wrapped;
  size_t start = 0;
  while (true) {
    size_t end = text.find(L'\n', start);
    std::wstring paragraph = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.pop_back();
    wrapParagraph(font, paragraph, width, wrapped);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  std::vector<std::wstring> lines;
  for (const std::wstring &line : wrapped) splitLongLine(font, line, maxWidth, lines);
  return lines;
}

MessageBoxLayout layoutMessageBox(Font *font, const std::wstring &text, bool withIcon, int maxTextWidth) {
  MessageBoxLayout l;
  l.lines = wrapMessageText(font, text, kWrapWidth, std::max(maxTextWidth, kWrapWidth));
  int textW = 0;
  for (const std::wstring &line : l.lines) textW = std::max(textW, textWidth(font, line));
  int textH = static_cast<int>(l.lines.size()) * fontHeight(font);
  int textX = withIcon ? kSideMargin + kIconSize + kIconGap : kSideMargin;
  int textY = kTopMargin, iconY = kTopMargin, contentBottom = kTopMargin + textH;
  if (withIcon) {
    // The shorter of icon and text is centred on the taller.
    if (textH < kIconSize)
      textY += (kIconSize - textH) / 2;
    else
      iconY += (textH - kIconSize) / 2;
    contentBottom = kTopMargin + std::max(textH, kIconSize);
    l.icon = RECT{kSideMargin, iconY, kSideMargin + kIconSize, iconY + kIconSize};
  }
  l.text = RECT{textX, textY, textX + textW, textY + textH};
  l.client.cx = std::max(textX + textW + kSideMargin, kMinClientWidth);
  l.client.cy = contentBottom + kButtonGap + kButtonHeight + kButtonGap;
  // The button is centred on the box's outer width, frame included.
  RECT frame = frameInsets(kBoxStyle, 0);
  int buttonX = (l.client.cx + frame.left + frame.right - kButtonWidth) / 2;
  int buttonY = contentBottom + kButtonGap;
  l.button = RECT{buttonX, buttonY, buttonX + kButtonWidth, buttonY + kButtonHeight};
  return l;
}

HWND createMessageBox(HWND owner, const std::wstring &text, const std::wstring &caption, UINT type) {
  registerBoxClass();
  auto state = std::make_shared<BoxState>();
  state->icon = iconFor(type);
  bool withIcon = state->icon != MessageBoxIcon::None;
  Window *ownerTop = topLevelOf(findWindow(owner));
  HWND ownerHandle = ownerTop ? ownerTop->handle : nullptr;
  // Made first and sized once laid out in the font its window draws with.
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, kBoxClass, caption.c_str(), kBoxStyle, 0, 0, 1, 1,
                             ownerHandle, nullptr, nullptr, nullptr);
  if (!box) return nullptr;
  Window *w = findWindow(box);
  w->control = state;
  Font *font = fontFor(*w);
  RECT frame = frameInsets(kBoxStyle, 0);
  int maxText =
      displayWidth() - frame.left - frame.right - 2 * kSideMargin - (withIcon ? kIconSize + kIconGap : 0);
  state->layout = layoutMessageBox(font, text, withIcon, maxText);
  const MessageBoxLayout &l = state->layout;
  SIZE outer{l.client.cx + frame.left + frame.right, l.client.cy + frame.top + frame.bottom};
  POINT at = centredOnDisplay(ownerHandle, outer);
  MoveWindow(box, at.x, at.y, outer.cx, outer.cy, FALSE);
  HWND ok = CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                            l.button.left, l.button.top, kButtonWidth, kButtonHeight, box,
                            reinterpret_cast<HMENU>(static_cast<LONG_PTR>(IDOK)), nullptr, nullptr);
  if (!ok) {
    DestroyWindow(box);
    return nullptr;
  }
  setFontFor(ok, font);
  invalidate(box);
  return box;
}

int runMessageBox(HWND box) {
  Window *w = findWindow(box);
  if (!boxState(box)) return 0;
  HWND owner = w->owner;
  // EnableWindow answers whether the window was disabled before.
  bool reenable = owner && !EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOWNORMAL);
  if (HWND ok = GetDlgItem(box, IDOK)) SetFocus(ok);
  int result = 0;
  MSG m{};
  while (BoxState *st = boxState(box)) {
    if (st->result) {
      result = st->result;
      break;
    }
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // The quit message ends the box unanswered and stays for the caller's loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (boxKey(box, m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The owner is enabled before the box goes, so the focus can return to it.
  if (reenable && findWindow(owner)) EnableWindow(owner, TRUE);
  if (findWindow(box)) DestroyWindow(box);
  return result;
}

}  // namespace glintwork

using namespace glintwork;

extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  GW_TRACE(Module::User32, "MessageBoxW", "type 0x%x", type);
  std::string captionText = caption ? narrow(caption) : std::string("Error");
  std::string bodyText = text ? narrow(text) : std::string();
  std::fprintf(stderr, "%s: %s\n", captionText.c_str(), bodyText.c_str());
  std::fflush(stderr);

  if (owner && !checkWindow(owner, "MessageBoxW")) return 0;
  if ((type & MB_TYPEMASK) != MB_OK) {
    diagOnce(Module::User32, "MessageBoxW",
             "button set 0x%x is not implemented (only MB_OK); no box is shown",
             static_cast<unsigned>(type & MB_TYPEMASK));
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  if (type & ~kKnownFlags)
    diagOnce(Module::User32, "MessageBoxW", "flags 0x%x are not implemented and are ignored",
             static_cast<unsigned>(type & ~kKnownFlags));
  if (!displayExists()) return IDOK;

  CallScope scope;
  HWND box = createMessageBox(owner, text ? std::wstring(text) : std::wstring(),
                              caption ? std::wstring(caption) : std::wstring(L"Error"), type);
  if (!box) {
    diag(Module::User32, "MessageBoxW", "the box could not be created");
    return 0;
  }
  return runMessageBox(box);
}
