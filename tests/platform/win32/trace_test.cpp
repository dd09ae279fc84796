// The layer's one diagnostics channel: the opt-in call trace (with GLINTWORK_TRACE=1
// in the environment the layer reports each call it traces on standard error; a
// list of module names opens only those modules' channels, Win32 and Direct3D
// alike), and messages said once, each distinct message once rather than once per
// function. The variable is set before the first call into the layer, which reads
// it once; the cases that need another value run in a fresh process.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <d3dx9.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../kernel32/layer_support.h"

namespace {

// Standard error without the call trace, which an earlier case may have switched on.
std::string withoutTrace(const std::string &err) {
  // Walks the text line by line, keeping the last line even without a newline, and drops each line
  // that starts with the seven characters of the trace prefix.
  std::string out;
  for (size_t start = 0; start < err.size();) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 7, "trace: ") != 0) out += err.substr(start, end - start);
    start = end;
  }
  return out;
}

TEST(Trace, ReportsCallsWhenSwitchedOn) {
  setenv("GLINTWORK_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"tracedClass";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND h =
      CreateWindowExW(0, L"tracedClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  DestroyWindow(h);
  std::string err = testing::internal::GetCapturedStderr();
  // Each traced call is one line: the prefix, the module, the function and what it was given, such
  // as the class name in quotes.
  EXPECT_NE(err.find("trace: user32: RegisterClassExW: \"tracedClass\""), std::string::npos) << err;
  EXPECT_NE(err.find("trace: user32: CreateWindowExW: class \"tracedClass\""), std::string::npos) << err;
  EXPECT_NE(err.find("trace: user32: DestroyWindow: "), std::string::npos) << err;
}

TEST(Trace, TheSettingOpensTheChannelsItNames) {
  using glintwork::Module;
  struct Case {
    const char *setting;
    Module module;
    bool open;
  };
  // traceSelects is checked on its own, without the environment. Unset, empty and 0 open nothing;
  // 1 and yes open every module. A comma list, with or without spaces, opens just the modules it
  // names, and an unknown name leaves the known ones open.
  const Case cases[] = {
      {nullptr, Module::User32, false},
      {"", Module::User32, false},
      {"0", Module::D3D9, false},
      {"1", Module::User32, true},
      {"1", Module::D3DX9, true},
      {"yes", Module::Kernel32, true},
      {"d3dx9", Module::D3DX9, true},
      {"d3dx9", Module::User32, false},
      {"d3dx9", Module::Kernel32, false},
      {"d3dx9", Module::Comctl32, false},
      {"user32,comctl32", Module::Comctl32, true},
      {"user32, comctl32", Module::Comctl32, true},
      {"user32,comctl32", Module::D3D9, false},
      {"d3d9,nonsense", Module::D3D9, true},
      {"d3d9,nonsense", Module::User32, false},
      {"1", Module::Shell32, true},
      {"shell32", Module::Shell32, true},
      {"shell32", Module::User32, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(glintwork::traceSelects(c.setting, c.module), c.open)
        << "GLINTWORK_TRACE=" << (c.setting ? c.setting : "(unset)") << ", module "
        << glintwork::moduleName(c.module);
}

// Makes calls into user32, comctl32, kernel32 and d3dx9 with GLINTWORK_TRACE set to
// `value`, then ends the process.
void callEveryModule(const char *value) {
  // This runs in the fresh process of EXPECT_EXIT, so the value set here is the one the layer
  // reads. std::exit(0) gives the exit code the caller expects, and the done line marks the end of
  // the output for the anchored patterns.
  setenv("GLINTWORK_TRACE", value, 1);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"channelClass";
  RegisterClassExW(&wc);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  ID3DXBuffer *buffer = nullptr;
  if (SUCCEEDED(D3DXCreateBuffer(16, &buffer))) buffer->Release();
  std::fprintf(stderr, "done\n");
  std::exit(0);
}

TEST(Trace, AModuleListSilencesTheOtherModulesWin32AndDirect3DAlike) {
  // The threadsafe style starts the child by running the test program afresh, so the layer there
  // reads the value set in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends: with d3dx9 alone, the one D3DXCreateBuffer line comes
  // before done and no other module prints anything.
  EXPECT_EXIT(callEveryModule("d3dx9"), ::testing::ExitedWithCode(0),
              "^trace: d3dx9: D3DXCreateBuffer: 16\ndone\n$");
  EXPECT_EXIT(callEveryModule("user32"), ::testing::ExitedWithCode(0),
              "^trace: user32: RegisterClassExW: \"channelClass\"\ndone\n$");
  EXPECT_EXIT(
      callEveryModule("comctl32,kernel32"), ::testing::ExitedWithCode(0),
      "^trace: comctl32: InitCommonControlsEx: .*\ntrace: kernel32: QueryPerformanceFrequency: .*\ndone\n$");
  // Unanchored, this only requires the four modules' lines in the order the calls were made.
  EXPECT_EXIT(callEveryModule("1"), ::testing::ExitedWithCode(0),
              "trace: user32: RegisterClassExW.*trace: comctl32: .*trace: kernel32: .*trace: d3dx9: ");
  // An unknown name is reported on standard error ahead of the traces, and it does not stop the
  // known module's channel.
  EXPECT_EXIT(
      callEveryModule("d3dx9,bogus"), ::testing::ExitedWithCode(0),
      "^glintwork: GLINTWORK_TRACE: no module \"bogus\".*\ntrace: d3dx9: D3DXCreateBuffer: 16\ndone\n$");
}

TEST(Trace, ACallWithNothingMoreToSayIsTracedByItsNameAlone) {
  testing::internal::CaptureStderr();
  // Without a format, only the name follows the module; with one, a colon and the formatted text
  // follow, so 0x%x of 0x42 prints 0x42.
  glintwork::trace(glintwork::Module::D3D9, "BeginScene");
  glintwork::trace(glintwork::Module::D3D9, "SetFVF", "0x%x", 0x42u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "trace: d3d9: BeginScene\ntrace: d3d9: SetFVF: 0x42\n");
}

// Opens the shell32 channel alone and makes one shell32 call, then ends the process.
void callShell32(const char *value) {
  setenv("GLINTWORK_TRACE", value, 1);
  // A null window is enough, because the call only has to be made and traced, and its printed
  // arguments end with FALSE.
  DragAcceptFiles(nullptr, FALSE);
  std::fprintf(stderr, "done\n");
  std::exit(0);
}

TEST(Trace, Shell32HasAChannelOfItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(callShell32("shell32"), ::testing::ExitedWithCode(0),
              "^trace: shell32: DragAcceptFiles: .* FALSE\ndone\n$");
  EXPECT_EXIT(callShell32("1"), ::testing::ExitedWithCode(0), "^trace: shell32: DragAcceptFiles: ");
  // With only user32 open, the shell32 call prints nothing before done.
  EXPECT_EXIT(callShell32("user32"), ::testing::ExitedWithCode(0), "^done\n$");
}

TEST(SaidOnce, EachDistinctMessageOnceThoughTheFunctionIsTheSame) {
  testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round) {
    // The rounds show that the key is the whole message: the second round adds nothing, a second
    // text for the same function is printed, and the same text under another module is printed
    // too.
    glintwork::diagOnce(glintwork::Module::User32, "onceTest", "SDL_GetWindowSurface failed: %s",
                        "no surface");
    glintwork::diagOnce(glintwork::Module::User32, "onceTest", "SDL_CreateRGBSurfaceWithFormat failed: %s",
                        "out of memory");
    glintwork::diagOnce(glintwork::Module::User32, "onceTest", "SDL_CreateRGBSurfaceWithFormat failed: %s",
                        "another reason");
    glintwork::diagOnce(glintwork::Module::Comctl32, "onceTest", "SDL_GetWindowSurface failed: %s",
                        "no surface");
  }
  // The trace may already be on in this process, so its lines are removed before the comparison.
  EXPECT_EQ(withoutTrace(testing::internal::GetCapturedStderr()),
            "user32: onceTest: SDL_GetWindowSurface failed: no surface\n"
            "user32: onceTest: SDL_CreateRGBSurfaceWithFormat failed: out of memory\n"
            "user32: onceTest: SDL_CreateRGBSurfaceWithFormat failed: another reason\n"
            "comctl32: onceTest: SDL_GetWindowSurface failed: no surface\n");
}

TEST(SaidOnce, ATrackbarReportsEachUnsupportedMessageOnce) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"trackbarParent";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND parent = CreateWindowExW(0, L"trackbarParent", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  HWND bar = CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 150, 30, parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  testing::internal::CaptureStderr();
  // Two rounds of the same two unsupported trackbar messages; the expected output has one line for
  // each message.
  for (int round = 0; round < 2; ++round) {
    SendMessageW(bar, TBM_SETTIC, 0, 5);
    SendMessageW(bar, TBM_CLEARTICS, TRUE, 0);
  }
  // The capture ends before DestroyWindow, so whatever destroying the windows prints is not part
  // of the comparison.
  std::string err = withoutTrace(testing::internal::GetCapturedStderr());
  DestroyWindow(parent);
  EXPECT_EQ(err,
            "comctl32: trackbar: message WM_USER+4 is not supported\n"
            "comctl32: trackbar: message WM_USER+9 is not supported\n");
}

}  // namespace
