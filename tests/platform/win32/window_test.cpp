// Windows, classes and the message queue through the public Win32 API alone, as a
// program sees them on Windows and on the layer: types keep their Windows sizes,
// classes refuse duplicates, messages peeked without removal stay queued, window
// data round-trips, focus moves with KILLFOCUS then SETFOCUS, owners take their
// owned windows with them, bad handles fail quietly, the performance counter and
// module handle behave, and SetCursor and GetCursor trade the current cursor. What only the layer does (SDL
// underneath, its input) is in window_layer_test.cpp, and so are the null pointers Windows itself would crash
// on. Built for Windows too and run under Wine (tests/wine).
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "host_platform.h"
#include "message_log.h"
#include "window_fixture.h"

namespace {

// Most tests run in the WindowTest fixture. createMain gives a top-level window, and windows of
// class logClass record every message they receive in messageLog. A test clears that log just
// before the call it studies, then filters it for the messages it checks, so unrelated traffic
// such as activation cannot upset the result. Where Wine departs from Windows, a WineShortfalls
// object's check gates the expectation with a stated reason, and the test ends with
// SKIP_WINE_SHORTFALLS. Tests that create windows destroy them before returning.
TEST(Win32Types, KeepTheirWindowsSizesOnThisHost) {
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(UINT), 4u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(LONG_PTR), sizeof(void *));
  EXPECT_EQ(sizeof(WPARAM), sizeof(void *));
  EXPECT_EQ(sizeof(LPARAM), sizeof(void *));
  EXPECT_EQ(sizeof(LRESULT), sizeof(void *));
  EXPECT_EQ(sizeof(HWND), sizeof(void *));
  EXPECT_EQ(sizeof(WCHAR), sizeof(wchar_t));
  // LARGE_INTEGER is a union around the 64-bit QuadPart, so it is 8 bytes on either pointer size.
  EXPECT_EQ(sizeof(LARGE_INTEGER), 8u);
  // 48 on 32-bit Windows; 80 with 8-byte pointers.
  EXPECT_EQ(sizeof(WNDCLASSEXW), sizeof(void *) == 8 ? 80u : 48u);
  // With 8-byte pointers: hwnd 8, message 4 plus 4 padding, wParam 8, lParam 8, time 4 and the two
  // LONGs of pt 8 make 44, padded to 48. With 4-byte pointers the same fields make 28.
  EXPECT_EQ(sizeof(MSG), sizeof(void *) == 8 ? 48u : 28u);
}

TEST(Win32Macros, PackAndUnpackWords) {
  // MAKELONG puts its first argument in the low word and its second in the high word: 100 is 0x64,
  // giving 0x0064 above 0x0001.
  EXPECT_EQ(MAKELONG(1, 100), 0x00640001);
  EXPECT_EQ(LOWORD(0x12345678), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
  // MAKEINTRESOURCEW carries the number itself in a pointer-typed value, and IS_INTRESOURCE
  // accepts it because everything above the low word is zero.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(MAKEINTRESOURCEW(101)), 101u);
  EXPECT_TRUE(IS_INTRESOURCE(MAKEINTRESOURCEW(101)));
  // CW_USEDEFAULT is the int with only its top bit set.
  EXPECT_EQ(CW_USEDEFAULT, static_cast<int>(0x80000000));
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(IDI_APPLICATION), 32512u);
}

TEST_F(WindowTest, RegisterClassRefusesDuplicatesAndMalformedClasses) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // The fixture has already registered logClass, so this registration collides with it and must
  // fail with ERROR_CLASS_ALREADY_EXISTS.
  wc.lpfnWndProc = loggingWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LOGCLASS";  // names compare without case
  EXPECT_EQ(RegisterClassExW(&wc), 0) << "duplicate";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  // Each row is a malformed WNDCLASSEXW that must be refused with a zero atom; context names the
  // row in a failure message.
  struct Case {
    const char *context;
    UINT cbSize;
    WNDPROC proc;
    LPCWSTR name;
  } cases[] = {
      {"cbSize of the 32-bit struct", 48, loggingWindowProc, L"c1"},
      {"no class name", sizeof(WNDCLASSEXW), loggingWindowProc, nullptr},
      {"empty class name", sizeof(WNDCLASSEXW), loggingWindowProc, L""},
  };
  for (const Case &c : cases) {
    WNDCLASSEXW bad{};
    bad.cbSize = c.cbSize;
    bad.lpfnWndProc = c.proc;
    bad.lpszClassName = c.name;
    EXPECT_EQ(RegisterClassExW(&bad), 0) << c.context;
  }

  // Windows takes a class without a procedure; only its windows cannot work.
  WNDCLASSEXW noProc{};
  noProc.cbSize = sizeof noProc;
  noProc.hInstance = GetModuleHandleW(nullptr);
  noProc.lpszClassName = L"noProcClass";
  // Unregistering by the returned atom, turned back into a name pointer by MAKEINTATOM, leaves no
  // class behind for later tests.
  ATOM atom = RegisterClassExW(&noProc);
  EXPECT_NE(atom, 0) << "no window procedure";
  EXPECT_TRUE(UnregisterClassW(MAKEINTATOM(atom), GetModuleHandleW(nullptr)));
}

TEST_F(WindowTest, UnregisterClassNeedsAKnownClassWithoutWindows) {
  HMODULE module = GetModuleHandleW(nullptr);
  WineShortfalls wine;
  if (wine.check("UnregisterClassW reports success for a class it does not know")) {
    // Clearing the last error first means a code left over from an earlier call cannot satisfy the
    // check.
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassW(L"noSuchClass", module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  }

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = loggingWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = L"shortLived";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND h =
      CreateWindowExW(0, L"shortLived", L"", kMainStyle, 0, 0, 100, 100, nullptr, nullptr, module, nullptr);
  ASSERT_NE(h, nullptr);
  // The window h is still alive here, which is the one reason the unregistration below must fail.
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(L"shortLived", module)) << "a window of it is alive";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // With its only window destroyed, the class can now be unregistered.
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(L"SHORTLIVED", module)) << "names compare without case";
  if (!test_host::underWine()) {  // the shortfall noted above
    EXPECT_FALSE(UnregisterClassW(L"shortLived", module)) << "already gone";
  }
  SKIP_WINE_SHORTFALLS(wine);
}

TEST_F(WindowTest, CreationRefusesUnknownClassesAndOrphanChildren) {
  WineShortfalls wine;
  // No class of this name is registered, so creation returns null.
  EXPECT_EQ(CreateWindowExW(0, L"noSuchClass", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  if (wine.check(
          "CreateWindowExW of an unregistered class sets ERROR_CLASS_DOES_NOT_EXIST (1411), where Windows "
          "sets ERROR_CANNOT_FIND_WND_CLASS (1407)")) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  }
  // A child window needs a live parent: WS_CHILD with a null parent is refused, and so is a parent
  // handle whose window has just been destroyed.
  EXPECT_EQ(CreateWindowExW(0, L"logClass", L"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  HWND stale = createMain();
  ASSERT_TRUE(DestroyWindow(stale));
  EXPECT_EQ(CreateWindowExW(0, L"logClass", L"", WS_CHILD, 0, 0, 10, 10, stale, nullptr, nullptr, nullptr),
            nullptr);
  SKIP_WINE_SHORTFALLS(wine);
}

TEST_F(WindowTest, PeekWithNoRemoveLeavesTheMessageQueued) {
  HWND h = createMain();
  // PostMessageW only queues the message; nothing reaches the window procedure until it is
  // retrieved.
  ASSERT_TRUE(PostMessageW(h, WM_USER + 5, 11, 22));
  MSG msg{};
  // PM_NOREMOVE copies the front message into msg but leaves it queued, so the PM_REMOVE peek
  // below sees the same message with its wParam 11 and lParam 22.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(msg.hwnd, h);
  MSG again{};
  ASSERT_TRUE(PeekMessageW(&again, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(again.message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(again.wParam, 11u);
  EXPECT_EQ(again.lParam, 22);
  // Once that message is removed, nothing in the range WM_USER to WM_USER + 10 is left, so the
  // filtered peek returns FALSE.
  EXPECT_FALSE(PeekMessageW(&again, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));

  // WM_QUIT carries the exit code 3 in wParam, and a PM_NOREMOVE peek must not consume it.
  PostQuitMessage(3);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "still there after PM_NOREMOVE";
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(h);
}

TEST_F(WindowTest, UserDataRoundTripsAFull64BitPointer) {
  HWND h = createMain();
  // The high half is nonzero, so any truncation to 32 bits would show; the low half is 0x5678abcd.
  const LONG_PTR wide = static_cast<LONG_PTR>(0x7ffd12345678abcdLL);
  // SetWindowLongPtrW returns the previous value, which is 0 for a fresh window's user data.
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, wide), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), wide);
  // The 32-bit form sees the low half, as on 64-bit Windows.
  EXPECT_EQ(GetWindowLongW(h, GWLP_USERDATA), static_cast<LONG>(0x5678abcd));
  // The 32-bit setter returns the old low half and stores -2, which replaces the whole
  // pointer-sized value.
  EXPECT_EQ(SetWindowLongW(h, GWLP_USERDATA, -2), static_cast<LONG>(0x5678abcd));
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), -2) << "sign-extended";
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
  // Positive indexes address the window's extra bytes, and this class has none reaching offset
  // 1000, so the read yields 0.
  EXPECT_EQ(GetWindowLongPtrW(h, 1000), 0) << "no extra bytes";
  DestroyWindow(h);
  // After destruction the handle names no window.
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0) << "dead handle";
}

// Between two children of one window, so that no activation comes into it.
TEST_F(WindowTest, FocusChangesSendKillFocusThenSetFocus) {
  HWND main = createMain();
  ShowWindow(main, SW_SHOW);
  HWND a = CreateWindowExW(0, L"logClass", L"a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main, nullptr, nullptr,
                           nullptr);
  HWND b = CreateWindowExW(0, L"logClass", L"b", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, main, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Focus is put on a first and the log cleared afterwards, so only the move from a to b is
  // examined.
  SetFocus(a);
  ASSERT_EQ(GetFocus(), a);
  messageLog().clear();
  HWND previous = SetFocus(b);
  EXPECT_EQ(previous, a);
  // Windows with an input method also sends WM_IME_SETCONTEXT to both.
  std::vector<LoggedMessage> focus;
  for (const LoggedMessage &m : messageLog())
    if (m.message == WM_KILLFOCUS || m.message == WM_SETFOCUS) focus.push_back(m);
  ASSERT_EQ(focus.size(), 2u) << testing::PrintToString(loggedMessages());
  EXPECT_EQ(focus[0].hwnd, a);
  EXPECT_EQ(focus[0].message, static_cast<UINT>(WM_KILLFOCUS));
  // WM_KILLFOCUS names the window gaining focus in wParam, and WM_SETFOCUS names the window that
  // lost it.
  EXPECT_EQ(focus[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(focus[1].hwnd, b);
  EXPECT_EQ(focus[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(focus[1].wParam, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(GetFocus(), b);
  DestroyWindow(b);
  EXPECT_NE(GetFocus(), b) << "the focus dies with its window";
  DestroyWindow(main);
  // Child a was never destroyed directly.
  EXPECT_FALSE(IsWindow(a)) << "children die with their parent";
}

// Owned windows go before their owner; children hear WM_DESTROY after their
// parent and WM_NCDESTROY before it. (Activation messages may come between.)
TEST_F(WindowTest, DestroyingTheOwnerTakesOwnedAndChildWindowsInOrder) {
  HWND owner = createMain();
  HWND owned = CreateWindowExW(0, L"logClass", L"tool", WS_POPUP | WS_CAPTION, 0, 0, 100, 100, owner, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  HWND child = CreateWindowExW(0, L"logClass", L"", WS_CHILD | WS_VISIBLE, 1, 2, 30, 40, owner, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // A popup created with a parent handle is owned, not a child, so GW_OWNER finds owner, while
  // GetParent of the WS_CHILD window returns its parent.
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(child), owner);
  messageLog().clear();
  ASSERT_TRUE(DestroyWindow(owner));
  // Only WM_DESTROY and WM_NCDESTROY are kept, in the order they arrived, so activation messages
  // in between do not matter.
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto &m : messageLog())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) seen.push_back({m.hwnd, m.message});
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{owned, WM_DESTROY},
                                                      {owned, WM_NCDESTROY},
                                                      {owner, WM_DESTROY},
                                                      {child, WM_DESTROY},
                                                      {child, WM_NCDESTROY},
                                                      {owner, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(IsWindow(child));
}

// DefWindowProc hands WM_MOUSEWHEEL up the parent chain, unchanged, and a top-level
// window ends it; a window procedure that handles it stops it there.
TEST_F(WindowTest, TheDefaultProcedureHandsTheWheelUpToTheParents) {
  HWND top = createMain();
  HWND middle = CreateWindowExW(0, L"logClass", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top, nullptr,
                                nullptr, nullptr);
  HWND inner = CreateWindowExW(0, L"logClass", L"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, middle, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  messageLog().clear();
  // -240 is two WHEEL_DELTA steps of 120 toward the user. Stored as a WORD in the high word,
  // GET_WHEEL_DELTA_WPARAM reads it back signed.
  const WPARAM wParam = MAKEWPARAM(MK_LBUTTON, static_cast<WORD>(-240));
  const LPARAM lParam = MAKELPARAM(300, 400);
  // The send returns 0 after the message has climbed from inner through middle to top, each of
  // which logs it with wParam and lParam unchanged.
  EXPECT_EQ(SendMessageW(inner, WM_MOUSEWHEEL, wParam, lParam), 0);
  std::vector<HWND> reached;
  for (auto &m : messageLog()) {
    if (m.message != WM_MOUSEWHEEL) continue;
    reached.push_back(m.hwnd);
    EXPECT_EQ(m.wParam, wParam);
    EXPECT_EQ(m.lParam, lParam);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), -240);
  }
  EXPECT_EQ(reached, (std::vector<HWND>{inner, middle, top}));
  DestroyWindow(top);
}

// SetCapture returns the window that had the capture, which is told with
// WM_CAPTURECHANGED naming the new one; ReleaseCapture tells the last one.
TEST_F(WindowTest, CaptureMovesWithCaptureChangedToTheWindowThatLosesIt) {
  HWND top = createMain();
  ShowWindow(top, SW_SHOW);
  HWND child = CreateWindowExW(0, L"logClass", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // Pending messages are drained and any leftover capture released, so SetCapture(top) starts with
  // no capture and returns null.
  pumpAll();
  ReleaseCapture();
  messageLog().clear();
  EXPECT_EQ(SetCapture(top), nullptr);
  EXPECT_EQ(GetCapture(), top);
  EXPECT_EQ(SetCapture(child), top);
  EXPECT_EQ(GetCapture(), child);
  // top lost the capture, so it gets WM_CAPTURECHANGED with lParam naming child, the new holder.
  const LoggedMessage *lost = findLogged(WM_CAPTURECHANGED, top);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->lParam, reinterpret_cast<LPARAM>(child));
  messageLog().clear();
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  const LoggedMessage *released = findLogged(WM_CAPTURECHANGED, child);
  ASSERT_NE(released, nullptr);
  // No window takes the capture on release, so lParam is 0.
  EXPECT_EQ(released->lParam, 0);
  DestroyWindow(top);
}

// The client area is the outer rectangle less the frame AdjustWindowRectEx names.
TEST_F(WindowTest, MoveWindowSetsTheOuterRectangleAndTheClientFollows) {
  HWND h = createMain();
  messageLog().clear();
  // MoveWindow takes a width and a height: the right edge is 100 + 300 = 400 and the bottom edge
  // is 50 + 200 = 250.
  ASSERT_TRUE(MoveWindow(h, 100, 50, 300, 200, TRUE));
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 250);
  RECT frame{0, 0, 0, 0};
  // Growing an empty rectangle by the frame for this style, extended style and no menu leaves the
  // frame's own width and height, which are then taken off 300 by 200.
  ASSERT_TRUE(AdjustWindowRectEx(&frame, kMainStyle, FALSE, WS_EX_CLIENTEDGE));
  const int clientW = 300 - (frame.right - frame.left), clientH = 200 - (frame.bottom - frame.top);
  RECT client{};
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, clientW);
  EXPECT_EQ(client.bottom, clientH);
  const LoggedMessage *size = nullptr;
  // The loop keeps the last WM_SIZE sent to h, which reports the final client size.
  for (auto &m : messageLog())
    if (m.hwnd == h && m.message == WM_SIZE) size = &m;
  ASSERT_NE(size, nullptr);
  // WM_SIZE packs the client width in the low word of lParam and the height in the high word.
  EXPECT_EQ(LOWORD(size->lParam), clientW) << "the last WM_SIZE";
  EXPECT_EQ(HIWORD(size->lParam), clientH);
  DestroyWindow(h);
}

TEST_F(WindowTest, BadHandlesFailWithoutCrashing) {
  // A handle value that names no window.
  HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xdead0));
  RECT r{};
  // Every call runs as the array is built, even on hosts where its row is not checked; failed
  // records whether the call reported failure in its own way (FALSE, null or 0).
  struct Case {
    const char *context;
    bool failed;
    const char *wine;  // why Wine cannot be held to this row, if it cannot
  } cases[] = {
      {"DestroyWindow null", !DestroyWindow(nullptr), nullptr},
      {"DestroyWindow unknown", !DestroyWindow(bogus), nullptr},
      {"ShowWindow unknown", !ShowWindow(bogus, SW_SHOW), nullptr},
      {"GetWindowRect unknown", !GetWindowRect(bogus, &r), nullptr},
      {"MoveWindow null", !MoveWindow(nullptr, 0, 0, 1, 1, TRUE), nullptr},
      {"SendMessageW null", SendMessageW(nullptr, WM_USER, 0, 0) == 0, nullptr},
      {"PostMessageW unknown", !PostMessageW(bogus, WM_USER, 0, 0), nullptr},
      {"SetFocus unknown", SetFocus(bogus) == nullptr, nullptr},
      {"SetWindowLongPtrW unknown", SetWindowLongPtrW(bogus, GWLP_USERDATA, 1) == 0, nullptr},
      {"UpdateWindow unknown", !UpdateWindow(bogus),
       "UpdateWindow reports success for a handle of no window"},
  };
  WineShortfalls wine;
  for (const Case &c : cases) {
    // Rows with a null reason are always checked; a row with a reason is gated on Wine.
    if (wine.check(c.wine)) {
      EXPECT_TRUE(c.failed) << c.context;
    }
  }
  MSG stale{};
  stale.hwnd = bogus;
  stale.message = WM_USER;
  // A message whose hwnd names no window cannot be dispatched, and DispatchMessageW returns 0.
  EXPECT_EQ(DispatchMessageW(&stale), 0);
  SKIP_WINE_SHORTFALLS(wine);
}

// The stock cursors are shared: loading one twice gives the same handle. SetCursor
// gives back the cursor it replaces and GetCursor the one set, a null one included.
TEST_F(WindowTest, SetCursorReturnsThePreviousCursorAndGetCursorTheCurrentOne) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);
  // Starting from arrow makes the first step's previous cursor known.
  SetCursor(arrow);
  struct Step {
    HCURSOR set, previous;
  } steps[] = {{wait, arrow}, {wait, wait}, {arrow, wait}, {nullptr, arrow}, {arrow, nullptr}};
  for (const Step &step : steps) {
    EXPECT_EQ(SetCursor(step.set), step.previous);
    EXPECT_EQ(GetCursor(), step.set);
  }
}

TEST(ModuleHandle, NamesTheProgramWithoutAName) {
  // A null name gives the executable's own module, and the same handle on every call.
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
  SetLastError(0);
  // A module that is not loaded gives null with ERROR_MOD_NOT_FOUND; the error was cleared first,
  // so a stale code cannot pass.
  EXPECT_EQ(GetModuleHandleW(L"glintwork-no-such-module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(PerformanceCounter, RunsForwardAtItsFrequency) {
  LARGE_INTEGER f{}, a{}, b{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  // f is in counts per second, so 1,000,000 means at least one count per microsecond.
  EXPECT_GE(f.QuadPart, 1000000) << "finer than a microsecond on current systems";
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  // The bound asks for 15 ms worth of counts, under the 20 ms slept. For example, f = 10,000,000
  // requires at least 150,000.
  EXPECT_GE(b.QuadPart - a.QuadPart, f.QuadPart * 15 / 1000) << "20 ms passed";
}

}  // namespace
