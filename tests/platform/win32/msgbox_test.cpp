// A message box as a program sees it through the public Win32 API: MessageBoxW
// runs a modal loop that dispatches the program's other messages (one posted to
// the owner beforehand arrives while the box is up), the box is a window owned by
// the owner with the caption given and the keyboard focus on its OK button, the
// owner is disabled meanwhile; keys, clicks and the close box posted to it answer
// it, and the call returns IDOK with the box gone and the owner enabled again.
// It needs a display: on the layer it runs on a private Xvfb (offscreen the layer
// shows no box); built for Windows too and run under Wine (tests/wine).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host_platform.h"

namespace {

struct Seen {
  bool dispatched = false;
  HWND box = nullptr;
  HWND ok = nullptr;
  HWND boxOwner = nullptr;
  BOOL ownerEnabled = TRUE;
  std::wstring caption;
  std::wstring okText;
  int okId = 0;
};

Seen seen;
void (*answer)(HWND box, HWND ok) = nullptr;

std::wstring textOf(HWND h) {
  wchar_t text[64] = {};
  GetWindowTextW(h, text, 64);
  return text;
}

// WM_APP arrives through the box's loop: look at the box, then answer it.
LRESULT CALLBACK ownerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcW(h, message, wParam, lParam);
  seen.dispatched = true;
  seen.ownerEnabled = IsWindowEnabled(h);
  seen.ok = GetFocus();
  seen.box = seen.ok ? GetParent(seen.ok) : nullptr;
  if (!seen.box) {
    PostQuitMessage(0);  // nothing to answer: end the box unanswered
    return 0;
  }
  seen.boxOwner = GetWindow(seen.box, GW_OWNER);
  seen.caption = textOf(seen.box);
  seen.okText = textOf(seen.ok);
  seen.okId = GetDlgCtrlID(seen.ok);
  answer(seen.box, seen.ok);
  return 0;
}

TEST(MessageBoxes, RunModallyOverTheirDisabledOwnerAndEachAnswerGivesIdOk) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ownerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"boxOwnerClass";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND owner = CreateWindowExW(0, L"boxOwnerClass", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                               200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);

  // Windows documents IDOK for Escape on a box whose only button is OK, and gives
  // it for the close box and Alt+F4 too.
  struct Case {
    const char *label;
    void (*answer)(HWND box, HWND ok);
    const char *wineShortfall;
  };
  const Case cases[] = {
      {"Enter", [](HWND, HWND ok) { PostMessageW(ok, WM_KEYDOWN, VK_RETURN, 0x001C0001); }, nullptr},
      {"Escape", [](HWND, HWND ok) { PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 0x00010001); },
       "Wine 8 answers Escape on an OK-only box with IDCANCEL"},
      {"Space",
       [](HWND, HWND ok) {
         PostMessageW(ok, WM_KEYDOWN, VK_SPACE, 0x00390001);
         PostMessageW(ok, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001u));
       },
       nullptr},
      {"Alt+F4", [](HWND, HWND ok) { PostMessageW(ok, WM_SYSKEYDOWN, VK_F4, 0x203E0001); },
       "Wine 8 answers Alt+F4 on an OK-only box with IDCANCEL"},
      {"a click on OK",
       [](HWND, HWND ok) {
         PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         PostMessageW(ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
       },
       nullptr},
      {"the close box", [](HWND box, HWND) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); },
       "Wine 8 answers the close box of an OK-only box with IDCANCEL"},
  };
  WineShortfalls wine;
  for (const Case &c : cases) {
    seen = Seen{};
    answer = c.answer;
    PostMessageW(owner, WM_APP, 0, 0);
    const int result = MessageBoxW(owner, L"Render initialization failed", L"Error!", MB_ICONEXCLAMATION);
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    if (wine.check(c.wineShortfall)) {
      EXPECT_EQ(result, IDOK) << c.label;
    }
    ASSERT_TRUE(seen.dispatched) << c.label << ": the owner's message is dispatched while the box runs";
    ASSERT_NE(seen.box, nullptr) << c.label << ": the focus is on the box's button";
    EXPECT_EQ(seen.boxOwner, owner) << c.label;
    EXPECT_FALSE(seen.ownerEnabled) << c.label << ": the owner is disabled while the box runs";
    EXPECT_EQ(seen.caption, L"Error!") << c.label;
    EXPECT_EQ(seen.okId, IDOK) << c.label;
    EXPECT_EQ(seen.okText, L"OK") << c.label;
    EXPECT_FALSE(IsWindow(seen.box)) << c.label << ": the box is gone";
    EXPECT_TRUE(IsWindowEnabled(owner)) << c.label << ": the owner is enabled again";
  }
  DestroyWindow(owner);
  SKIP_WINE_SHORTFALLS(wine);
}

}  // namespace
