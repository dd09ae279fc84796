// Dialogs from the embedded ui/settings.rc (the program's own settings panel and
// manifest) and test_dialogs.rc (the extra templates) through the public Win32 API
// alone, as a program sees them on Windows and on the layer: the template is parsed into
// controls in template order with their ids, classes, styles and rectangles
// (dialog units through MapDialogRect); WM_INITDIALOG runs inside
// CreateDialogParamW; auto radio buttons follow the group rule of the settings
// panel's template, and checking one makes it the tab stop; an activated dialog
// focuses its last or first tab-stop control; trackbars keep their range, follow
// the wheel a line per notch, are silent when set by message and place the thumb
// by truncating; the close command cancels; resources are found by type and id.
// What only the layer does (SDL input, its drawing, its dialog font, its resource
// registry, message boxes on standard error) is in dialog_layer_test.cpp. Built
// for Windows too and run under Wine (tests/wine).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "host_platform.h"
#include "message_log.h"
#include "test_dialogs.h"
#include "ui/resource.h"

namespace {

// A control's rectangle in the dialog's client area from its template
// coordinates: origin and size are each mapped, as the dialog manager does.
RECT mappedControlRect(HWND dialog, int x, int y, int cx, int cy) {
  RECT origin{x, y, cx, cy};
  EXPECT_TRUE(MapDialogRect(dialog, &origin));
  return RECT{origin.left, origin.top, origin.left + origin.right, origin.top + origin.bottom};
}

void expectRect(const RECT &got, const RECT &want, const std::string &context) {
  EXPECT_EQ(got.left, want.left) << context;
  EXPECT_EQ(got.top, want.top) << context;
  EXPECT_EQ(got.right, want.right) << context;
  EXPECT_EQ(got.bottom, want.bottom) << context;
}

TEST(CommonControls, RefuseAnInitRecordOfTheWrongSize) {
  INITCOMMONCONTROLSEX bad{4, ICC_BAR_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&bad));
  INITCOMMONCONTROLSEX good{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&good));
}

TEST_F(DialogTest, TemplateBecomesControlsInOrderWithTheirRectangles) {
  HWND d = open(IDD_SMALL);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(windowText(d), L"Small");
  EXPECT_FALSE(IsWindowVisible(d)) << "no WS_VISIBLE in the template";
  RECT client{}, size{0, 0, 120, 80};
  GetClientRect(d, &client);
  ASSERT_TRUE(MapDialogRect(d, &size));
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  struct Expected {
    int id;
    const wchar_t *cls;
    const wchar_t *text;
    DWORD style;
    int x, y, cx, cy;  // dialog units, as in the template
  } expected[] = {
      {IDC_FIRST, L"Button", L"&First", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 4, 6, 50, 10},
      {IDC_SECOND, L"Button", L"Second", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 4, 18, 50, 10},
      {IDC_LABEL, L"Static", L"A label that wraps", WS_CHILD | WS_VISIBLE | SS_LEFT, 60, 6, 40, 20},
      {IDC_SLIDER, L"msctls_trackbar32", L"", WS_CHILD | WS_TABSTOP | TBS_AUTOTICKS, 4, 40, 100, 15},
  };
  HWND c = GetWindow(d, GW_CHILD);
  for (const Expected &e : expected) {
    const std::string context = "control " + std::to_string(e.id);
    ASSERT_NE(c, nullptr) << context;
    EXPECT_EQ(GetDlgCtrlID(c), e.id);
    EXPECT_EQ(GetDlgItem(d, e.id), c);
    EXPECT_EQ(className(c), e.cls) << context;
    EXPECT_EQ(windowText(c), e.text) << context;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE)), e.style) << context;
    expectRect(rectInDialog(d, c), mappedControlRect(d, e.x, e.y, e.cx, e.cy), context);
    c = GetWindow(c, GW_HWNDNEXT);
  }
  EXPECT_EQ(c, nullptr) << "exactly four controls";

  RECT notDialog{0, 0, 4, 8};
  EXPECT_FALSE(MapDialogRect(GetDlgItem(d, IDC_FIRST), &notDialog)) << "a control is no dialog";
}

TEST_F(DialogTest, ClassicTemplateIsReadToo) {
  HWND d = open(IDD_CLASSIC);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(windowText(d), L"Classic");
  HWND only = GetDlgItem(d, IDC_FIRST);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(className(only), L"Static");
  expectRect(rectInDialog(d, only), mappedControlRect(d, 8, 8, 40, 10), "the only control");
  EXPECT_EQ(GetWindow(only, GW_HWNDNEXT), nullptr);
}

TEST_F(DialogTest, PanelTemplateCreatesEveryControlWhereItsUnitsSay) {
  HWND d = open(IDD_SETTINGS);
  ASSERT_NE(d, nullptr);
  int count = 0;
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++count;
  EXPECT_EQ(count, 23);
  expectRect(rectInDialog(d, GetDlgItem(d, IDC_RED)), mappedControlRect(d, 53, 143, 122, 15), "Red trackbar");
  expectRect(rectInDialog(d, GetDlgItem(d, IDC_AXIS_Z)), mappedControlRect(d, 23, 60, 53, 14),
             "Z Axis radio");
  // At 96 DPI the template's "MS Shell Dlg" 8 pt has base units of 6 x 13 px, which
  // put the Red trackbar at client (80, 232)-(263, 256).
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(d, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  expectRect(rectInDialog(d, GetDlgItem(d, IDC_RED)), RECT{80, 232, 263, 256}, "Red trackbar in pixels");
}

TEST_F(DialogTest, InitDialogArrivesInsideCreateWithTheControlsInPlace) {
  static HWND seenRed = nullptr;
  static LPARAM seenParam = 0;
  static bool wasVisible = true;
  struct Proc {
    static INT_PTR CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      messageLog().push_back({hwnd, message, wParam, lParam});
      if (message == WM_INITDIALOG) {
        seenRed = GetDlgItem(hwnd, IDC_RED);
        seenParam = lParam;
        wasVisible = IsWindowVisible(hwnd);
        SendDlgItemMessageW(hwnd, IDC_RED, TBM_SETRANGE, FALSE, MAKELONG(1, 100));
      }
      return FALSE;
    }
  };
  HWND d = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, Proc::proc,
                              1234);
  dialog_ = d;
  ASSERT_NE(d, nullptr);
  const LoggedMessage *init = findLogged(WM_INITDIALOG);
  ASSERT_NE(init, nullptr) << "WM_INITDIALOG before CreateDialogParamW returned";
  EXPECT_EQ(init->hwnd, d);
  EXPECT_EQ(seenParam, 1234);
  EXPECT_NE(seenRed, nullptr);
  EXPECT_FALSE(wasVisible);
  EXPECT_EQ(init->wParam, reinterpret_cast<WPARAM>(GetDlgItem(d, IDC_GREEN)))
      << "the first WS_TABSTOP control";
  EXPECT_EQ(GetFocus() == GetDlgItem(d, IDC_GREEN), false) << "FALSE from WM_INITDIALOG sets no focus";
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_RED, TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_RED, TBM_GETRANGEMAX, 0, 0), 100);
}

TEST_F(DialogTest, RadioGroupsOfThePanelWorkIndependently) {
  HWND d = openPanelForRadioSteps();
  ASSERT_NE(d, nullptr);
  for (const RadioStep &s : panelRadioSteps()) {
    messageLog().clear();
    SendMessageW(GetDlgItem(d, s.click), BM_CLICK, 0, 0);
    pumpAll();
    expectRadioStep(d, s);
  }
}

TEST_F(DialogTest, SettingACheckByMessageNotifiesNobody) {
  HWND d = open(IDD_SETTINGS);
  ASSERT_NE(d, nullptr);
  messageLog().clear();
  SendDlgItemMessageW(d, IDC_DIFFUSE, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(findLogged(WM_COMMAND), nullptr);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_DIFFUSE), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_AMBIENT), static_cast<UINT>(BST_UNCHECKED))
      << "only clicks clear the group";
}

// BM_SETCHECK on an auto radio button makes a checked one a tab stop and a cleared
// one not; a click does the same through its group.
TEST_F(DialogTest, CheckingAnAutoRadioMakesItTheTabStop) {
  HWND d = open(IDD_SETTINGS);
  ASSERT_NE(d, nullptr);
  auto tabStop = [d](int id) { return (GetWindowLongPtrW(GetDlgItem(d, id), GWL_STYLE) & WS_TABSTOP) != 0; };
  EXPECT_FALSE(tabStop(IDC_AMBIENT)) << "the template gives the radios no WS_TABSTOP";
  SendDlgItemMessageW(d, IDC_AMBIENT, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(tabStop(IDC_AMBIENT)) << "checked";
  SendDlgItemMessageW(d, IDC_AMBIENT, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(tabStop(IDC_AMBIENT)) << "cleared";
  SendDlgItemMessageW(d, IDC_AMBIENT, BM_SETCHECK, BST_CHECKED, 0);
  SendDlgItemMessageW(d, IDC_AXIS_X, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(GetDlgItem(d, IDC_DIFFUSE), BM_CLICK, 0, 0);
  EXPECT_TRUE(tabStop(IDC_DIFFUSE)) << "clicked";
  EXPECT_FALSE(tabStop(IDC_AMBIENT)) << "cleared by the click in its group";
  EXPECT_TRUE(tabStop(IDC_AXIS_X)) << "the other group keeps its tab stop";
}

// A dialog that is shown (activated) or gets WM_SETFOCUS passes the focus on to the
// control that had it when the dialog lost it, else to its first tab stop: the
// checked Ambient in the panel as the program sets it up, the Green trackbar when
// no radio is checked. The control is handed on once: a dialog focused again
// from inside starts from its first tab stop.
TEST_F(DialogTest, FocusedDialogPassesTheFocusToItsLastOrFirstTabStopControl) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"focusThiefClass";
  RegisterClassExW(&wc);
  for (bool checked : {true, false}) {
    const char *context = checked ? "Ambient checked" : "nothing checked";
    HWND d = open(IDD_SETTINGS);
    ASSERT_NE(d, nullptr) << context;
    if (checked) {
      SendDlgItemMessageW(d, IDC_AMBIENT, BM_SETCHECK, BST_CHECKED, 0);
      SendDlgItemMessageW(d, IDC_AXIS_X, BM_SETCHECK, BST_CHECKED, 0);
    }
    const HWND first = GetDlgItem(d, checked ? IDC_AMBIENT : IDC_GREEN);
    ShowWindow(d, SW_SHOW);
    pumpAll();
    EXPECT_EQ(GetFocus(), first) << context << ": shown";

    HWND red = GetDlgItem(d, IDC_RED);
    SetFocus(red);
    HWND other = CreateWindowExW(0, L"focusThiefClass", L"", WS_OVERLAPPEDWINDOW, 400, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr) << context;
    ShowWindow(other, SW_SHOW);
    pumpAll();
    EXPECT_EQ(GetFocus(), other) << context << ": another window took the focus";
    SendMessageW(d, WM_SETFOCUS, 0, 0);
    pumpAll();
    EXPECT_EQ(GetFocus(), red) << context << ": back to the control that had it";
    SetFocus(GetDlgItem(d, IDC_BLUE));
    SetFocus(d);
    pumpAll();
    EXPECT_EQ(GetFocus(), first) << context << ": focused from inside";
    DestroyWindow(other);
    DestroyWindow(d);
  }
}

TEST_F(DialogTest, TrackbarKeepsItsRangeAndSetPosIsSilent) {
  HWND d = open(IDD_SETTINGS);
  ASSERT_NE(d, nullptr);
  HWND red = GetDlgItem(d, IDC_RED);
  EXPECT_EQ(SendMessageW(red, TBM_GETRANGEMIN, 0, 0), 0) << "default range 0-100";
  EXPECT_EQ(SendMessageW(red, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessageW(red, TBM_SETRANGE, FALSE, MAKELONG(1, 100));
  EXPECT_EQ(SendMessageW(red, TBM_GETPOS, 0, 0), 1) << "the position moves into the new range";
  messageLog().clear();
  struct Case {
    const char *context;
    LPARAM set;
    LRESULT got;
  } cases[] = {
      {"inside", 53, 53}, {"below", 0, 1}, {"negative", -40, 1}, {"above", 5000, 100}, {"maximum", 100, 100},
  };
  for (const Case &c : cases) {
    SendMessageW(red, TBM_SETPOS, TRUE, c.set);
    EXPECT_EQ(SendMessageW(red, TBM_GETPOS, 0, 0), c.got) << c.context;
  }
  SendMessageW(red, TBM_SETRANGE, TRUE, MAKELONG(1, 1000));
  EXPECT_EQ(SendMessageW(red, TBM_GETPAGESIZE, 0, 0), 199) << "a fifth of the range";
  pumpAll();
  EXPECT_TRUE(scrolls(d).empty()) << "setting by message sends no WM_HSCROLL";
}

// The thumb's left edge is the channel's plus the travel (channel less thumb)
// times the position's share of the range, truncated: position 39 of 1-100 on the
// panel's 183 px Red trackbar stands at 67 (72 at its centre), not 68.
TEST_F(DialogTest, TrackbarThumbPositionTruncates) {
  HWND d = open(IDD_SETTINGS);
  ASSERT_NE(d, nullptr);
  struct Case {
    const char *context;
    int id;
    int min, max, pos;
  } cases[] = {
      {"Red 39 of 1-100", IDC_RED, 1, 100, 39},
      {"Red at its minimum", IDC_RED, 1, 100, 1},
      {"Red at its maximum", IDC_RED, 1, 100, 100},
      {"Red 2 of 1-100", IDC_RED, 1, 100, 2},
      {"Intensity 51 of 1-1000", IDC_INTENSITY, 1, 1000, 51},
      {"Intensity 999 of 1-1000", IDC_INTENSITY, 1, 1000, 999},
      {"Speed 51 of 1-1000", IDC_SPEED, 1, 1000, 51},
      {"Speed 500 of 1-1000", IDC_SPEED, 1, 1000, 500},
      {"Blue 66 of 0-100", IDC_BLUE, 0, 100, 66},
  };
  for (const Case &c : cases) {
    HWND bar = GetDlgItem(d, c.id);
    SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELONG(c.min, c.max));
    SendMessageW(bar, TBM_SETPOS, TRUE, c.pos);
    RECT channel{}, thumb{};
    SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const long travel = (channel.right - channel.left) - (thumb.right - thumb.left);
    ASSERT_GT(travel, 0) << c.context;
    EXPECT_EQ(thumb.left, channel.left + travel * (c.pos - c.min) / (c.max - c.min)) << c.context;
  }
  // The panel's Red trackbar (183 x 24 px): channel and thumb in pixels.
  HWND red = GetDlgItem(d, IDC_RED);
  SendMessageW(red, TBM_SETRANGE, FALSE, MAKELONG(1, 100));
  SendMessageW(red, TBM_SETPOS, TRUE, 39);
  RECT channel{}, thumb{};
  SendMessageW(red, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageW(red, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  expectRect(channel, RECT{8, 9, 175, 13}, "Red channel");
  expectRect(thumb, RECT{67, 2, 78, 23}, "Red thumb at 39");
  // The taller Green trackbar (183 x 37 px) has the same channel and thumb height.
  HWND green = GetDlgItem(d, IDC_GREEN);
  SendMessageW(green, TBM_SETRANGE, FALSE, MAKELONG(1, 100));
  SendMessageW(green, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageW(green, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  expectRect(channel, RECT{8, 9, 175, 13}, "Green channel");
  expectRect(thumb, RECT{8, 2, 19, 23}, "Green thumb at its minimum");
}

// The wheel moves a trackbar as the arrow keys do, a line per notch (WHEEL_DELTA):
// forward (away from the user) is TB_LINEUP, towards the minimum of a horizontal
// trackbar, as the Up arrow; back is TB_LINEDOWN. Each notch's move is reported to
// the parent with WM_HSCROLL and the trackbar in LPARAM; part of a notch waits for
// the rest, and a notch at the end of the range moves nothing.
std::vector<std::string> scrollCodes(HWND dialog, HWND bar) {
  std::vector<std::string> codes;
  for (const LoggedMessage &m : scrolls(dialog)) {
    const WORD code = LOWORD(m.wParam);
    const char *name = code == TB_LINEUP     ? "TB_LINEUP"
                       : code == TB_LINEDOWN ? "TB_LINEDOWN"
                       : code == TB_ENDTRACK ? "TB_ENDTRACK"
                                             : "another code";
    codes.push_back(std::string(name) + (reinterpret_cast<HWND>(m.lParam) == bar ? "" : " from elsewhere"));
  }
  return codes;
}

TEST_F(DialogTest, TrackbarFollowsTheWheelALinePerNotch) {
  if (test_host::underWine())
    GTEST_SKIP() << "Wine's trackbar leaves WM_MOUSEWHEEL alone (Wine 8: sent or posted, with or without the "
                    "focus, any distance: the thumb stays and nothing is reported), where Windows' moves it";
  HWND d = open(IDD_SETTINGS);
  ASSERT_NE(d, nullptr);
  HWND red = GetDlgItem(d, IDC_RED);
  struct Case {
    const char *context;
    LONG line, start;
    std::vector<short> deltas;
    LRESULT end;
    std::vector<std::string> codes;
  } cases[] = {
      {"a notch forward", 1, 50, {WHEEL_DELTA}, 49, {"TB_LINEUP"}},
      {"a notch back", 1, 50, {-WHEEL_DELTA}, 51, {"TB_LINEDOWN"}},
      {"three notches at once", 1, 50, {3 * WHEEL_DELTA}, 47, {"TB_LINEUP", "TB_LINEUP", "TB_LINEUP"}},
      {"a line of 5", 5, 50, {-WHEEL_DELTA}, 55, {"TB_LINEDOWN"}},
      {"half a notch", 1, 50, {WHEEL_DELTA / 2}, 50, {}},
      {"two half notches", 1, 50, {WHEEL_DELTA / 2, WHEEL_DELTA / 2}, 49, {"TB_LINEUP"}},
      {"forward at the minimum", 1, 1, {WHEEL_DELTA}, 1, {}},
      {"back at the maximum", 1, 100, {-WHEEL_DELTA}, 100, {}},
  };
  for (const Case &c : cases) {
    SendMessageW(red, TBM_SETRANGE, FALSE, MAKELONG(1, 100));
    SendMessageW(red, TBM_SETLINESIZE, 0, c.line);
    SendMessageW(red, TBM_SETPOS, TRUE, c.start);
    messageLog().clear();
    for (short delta : c.deltas) {
      SendMessageW(red, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(10, 10));
    }
    EXPECT_EQ(SendMessageW(red, TBM_GETPOS, 0, 0), c.end) << c.context;
    EXPECT_EQ(scrollCodes(d, red), c.codes) << c.context;
    if (c.deltas.size() == 1 && c.deltas[0] == WHEEL_DELTA / 2) {
      SendMessageW(red, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)), 0);  // undone
    }
  }
}

// The system menu's Close, and WM_CLOSE itself, post IDCANCEL; the dialog stays
// until its procedure destroys it.
TEST_F(DialogTest, CloseCommandCancelsButDoesNotCloseTheDialog) {
  struct Case {
    const char *context;
    UINT message;
    WPARAM wParam;
  } cases[] = {{"WM_SYSCOMMAND SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE}, {"WM_CLOSE", WM_CLOSE, 0}};
  for (const Case &c : cases) {
    HWND d = open(IDD_SETTINGS);
    ASSERT_NE(d, nullptr) << c.context;
    ShowWindow(d, SW_SHOW);
    pumpAll();
    messageLog().clear();
    SendMessageW(d, c.message, c.wParam, 0);
    pumpAll();
    const LoggedMessage *command = findLogged(WM_COMMAND, d);
    ASSERT_NE(command, nullptr) << c.context;
    EXPECT_EQ(LOWORD(command->wParam), IDCANCEL) << c.context;
    EXPECT_EQ(HIWORD(command->wParam), BN_CLICKED) << c.context;
    EXPECT_EQ(command->lParam, 0) << c.context << ": the panel has no Cancel button";
    EXPECT_TRUE(IsWindow(d)) << c.context;
    DestroyWindow(d);
  }
}

// With a Cancel button, WM_CLOSE clicks it (its handle in lParam), unless it is
// disabled: then nothing is posted.
TEST_F(DialogTest, CloseGoesThroughTheCancelButtonUnlessItIsDisabled) {
  WineShortfalls wine;
  for (bool enabled : {true, false}) {
    const char *context = enabled ? "enabled Cancel" : "disabled Cancel";
    HWND d = open(IDD_WITH_CANCEL);
    ASSERT_NE(d, nullptr) << context;
    HWND cancel = GetDlgItem(d, IDCANCEL);
    ASSERT_NE(cancel, nullptr) << context;
    EnableWindow(cancel, enabled);
    ShowWindow(d, SW_SHOW);
    pumpAll();
    messageLog().clear();
    SendMessageW(d, WM_CLOSE, 0, 0);
    pumpAll();
    const LoggedMessage *command = findLogged(WM_COMMAND, d);
    if (enabled) {
      ASSERT_NE(command, nullptr) << context;
      EXPECT_EQ(command->wParam, MAKEWPARAM(IDCANCEL, BN_CLICKED)) << context;
      EXPECT_EQ(command->lParam, reinterpret_cast<LPARAM>(cancel)) << context;
    } else if (wine.check("DefDlgProc posts IDCANCEL on WM_CLOSE while the Cancel button is disabled")) {
      EXPECT_EQ(command, nullptr) << context;
    }
    EXPECT_TRUE(IsWindow(d)) << context;
    DestroyWindow(d);
  }
  SKIP_WINE_SHORTFALLS(wine);
}

TEST_F(DialogTest, OwnedDialogDiesWithItsOwner) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"ownerClass";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND owner =
      CreateWindowExW(0, L"ownerClass", L"", WS_CAPTION, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HWND d = open(IDD_SETTINGS, owner);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetWindow(d, GW_OWNER), owner);
  HWND red = GetDlgItem(d, IDC_RED);
  messageLog().clear();
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_FALSE(IsWindow(red));
  EXPECT_NE(findLogged(WM_DESTROY, d), nullptr) << "the dialog procedure hears WM_DESTROY";
}

TEST_F(DialogTest, BadTemplatesFailWithNull) {
  EXPECT_EQ(open(999), nullptr) << "missing resource";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(open(IDD_UNKNOWN_CLASS), nullptr) << "unknown control class";
  EXPECT_EQ(CreateDialogParamW(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x1234)),
                               MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, loggingDialogProc, 0),
            nullptr)
      << "unknown module";
}

TEST(Resources, AreFoundByTypeAndId) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  DWORD size = SizeofResource(module, manifest);
  const char *bytes = static_cast<const char *>(LockResource(LoadResource(module, manifest)));
  ASSERT_NE(bytes, nullptr);
  std::string text(bytes, size);
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("Glintwork.ShadingDemo"), std::string::npos);
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG), nullptr)
      << "no module: the program";
  EXPECT_NE(FindResourceW(module, L"#101", RT_DIALOG), nullptr) << "\"#101\" names the ordinal";
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(IDD_SETTINGS), RT_MANIFEST), nullptr) << "wrong type";
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(2), RT_MANIFEST), nullptr) << "wrong id";
}

}  // namespace
