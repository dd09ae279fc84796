// A small Win32 program built on the layer for the test with a real X server
// (xinput_test.sh): a main window and the settings panel's dialog beside it, run
// by a frame loop like the application's. Every message the test drives (key
// releases in the main window, radio clicks and trackbar movement in the panel)
// is printed on standard output, one line each; so are the entry arguments and,
// once both windows are up, the screen points to click. Escape released in the
// main window closes it; the program gives up after 60 seconds.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ui/resource.h"

namespace {

// Both are set in WinMain only after their window exists; before that, and for any other window,
// nameOf reports "other", so each printed line says which of the two got the message.
HWND mainWindow = nullptr;
HWND panel = nullptr;

const char *nameOf(HWND h) {
  if (h == mainWindow) return "main";
  if (h == panel) return "panel";
  return "other";
}

// Prints every key press and release with wParam's virtual key and lParam's low 32 bits (repeat
// count, scan code and flags), then still passes the message to DefWindowProcW.
LRESULT CALLBACK mainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      std::printf("%s vk=0x%02x lparam=0x%08x to=%s\n", message == WM_KEYUP ? "WM_KEYUP" : "WM_KEYDOWN",
                  static_cast<unsigned>(wParam), static_cast<unsigned>(static_cast<DWORD>(lParam)),
                  nameOf(hwnd));
      std::fflush(stdout);
      // Only the release of Escape closes the window, so the test sees both the WM_KEYDOWN and the
      // WM_KEYUP line for it before WM_DESTROY.
      if (message == WM_KEYUP && wParam == VK_ESCAPE) DestroyWindow(hwnd);
      break;
    case WM_DESTROY:
      std::printf("WM_DESTROY %s\n", nameOf(hwnd));
      std::fflush(stdout);
      // The posted WM_QUIT ends the frame loop in WinMain, which then prints QUIT and returns 0.
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Every case returns FALSE, so the dialog manager still does its own handling (radio buttons,
// trackbars) and the procedure only observes and prints.
INT_PTR CALLBACK panelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // MAKELONG packs the minimum in the low word and the maximum in the high word: 1..100 for
      // the three colour trackbars, 1..1000 for speed and intensity; FALSE means no redraw.
      for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE})
        SendDlgItemMessageW(dialog, id, TBM_SETRANGE, FALSE, MAKELONG(1, 100));
      for (int id : {IDC_SPEED, IDC_INTENSITY})
        SendDlgItemMessageW(dialog, id, TBM_SETRANGE, FALSE, MAKELONG(1, 1000));
      // One radio button in each group starts checked, so before any click the printed checks read
      // 100/100.
      SendDlgItemMessageW(dialog, IDC_AMBIENT, BM_SETCHECK, BST_CHECKED, 0);
      SendDlgItemMessageW(dialog, IDC_AXIS_X, BM_SETCHECK, BST_CHECKED, 0);
      return FALSE;
    case WM_COMMAND:
      // The check states are read when the WM_COMMAND arrives, so a click on a radio button prints
      // the groups as they are after that click, first group then second, separated by a slash.
      std::printf("WM_COMMAND id=%d code=%d checks=%d%d%d/%d%d%d\n", LOWORD(wParam), HIWORD(wParam),
                  static_cast<int>(IsDlgButtonChecked(dialog, IDC_AMBIENT)),
                  static_cast<int>(IsDlgButtonChecked(dialog, IDC_DIFFUSE)),
                  static_cast<int>(IsDlgButtonChecked(dialog, IDC_SPECULAR)),
                  static_cast<int>(IsDlgButtonChecked(dialog, IDC_AXIS_X)),
                  static_cast<int>(IsDlgButtonChecked(dialog, IDC_AXIS_Y)),
                  static_cast<int>(IsDlgButtonChecked(dialog, IDC_AXIS_Z)));
      std::fflush(stdout);
      return FALSE;
    // A trackbar reports through WM_HSCROLL with its own handle in lParam and the notification
    // code in wParam's low word; the position printed is read back from the control at that
    // moment.
    case WM_HSCROLL: {
      auto control = reinterpret_cast<HWND>(lParam);
      std::printf("WM_HSCROLL id=%d code=%d pos=%d\n", GetDlgCtrlID(control), LOWORD(wParam),
                  static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0)));
      std::fflush(stdout);
      return FALSE;
    }
    default: return FALSE;
  }
}

// Centre of the control's window rectangle in screen coordinates; for a rectangle from (100,50) to
// (200,70) it gives (150,60).
POINT screenCentre(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// The entry arguments are printed first, so the test can compare what the program was started
// with: whether instance is this module's handle and previous is null.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  std::printf("ENTRY instance=%s previous=%s show=%d cmdline=[%s]\n",
              instance == GetModuleHandleW(nullptr) ? "module" : "other", previous ? "set" : "null",
              showCommand, commandLine);
  std::fflush(stdout);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = mainProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"probeWindowClass";
  wc.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
  // Returning 1 before READY is printed lets the test tell a failed start from a timeout (2) or a
  // normal end (0).
  if (!RegisterClassExW(&wc)) return 1;
  mainWindow = CreateWindowExW(WS_EX_CLIENTEDGE, L"probeWindowClass", L"Probe",
                               WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, CW_USEDEFAULT,
                               CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
  if (!mainWindow) return 1;
  ShowWindow(mainWindow, showCommand);
  UpdateWindow(mainWindow);

  // ICC_BAR_CLASSES registers the trackbar class, which must exist before the dialog that holds
  // trackbars is created.
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  panel =
      CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), mainWindow, panelProc, 0);
  if (!panel) return 1;
  RECT mainRect{};
  GetWindowRect(mainWindow, &mainRect);
  ShowWindow(panel, SW_SHOW);
  // The panel sits right of the main window, with the same top edge, 325 by 480.
  MoveWindow(panel, mainRect.right, mainRect.top, 325, 480, TRUE);

  // Client origins are turned into screen points, so the test can click inside the client areas
  // whatever the frame sizes are.
  POINT mainClient{0, 0}, panelClient{0, 0};
  ClientToScreen(mainWindow, &mainClient);
  ClientToScreen(panel, &panelClient);
  RECT panelArea{};
  GetClientRect(panel, &panelArea);
  POINT diffuse = screenCentre(GetDlgItem(panel, IDC_DIFFUSE));
  HWND red = GetDlgItem(panel, IDC_RED);
  RECT redRect{}, thumb{}, channel{};
  GetWindowRect(red, &redRect);
  SendMessageW(red, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(red, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  // Thumb and channel rectangles are taken relative to the trackbar's window origin; thumbX and
  // thumbY give the thumb's centre, and dragToX the channel's horizontal middle, the place the
  // test drags the thumb to.
  int thumbX = redRect.left + (thumb.left + thumb.right) / 2,
      thumbY = redRect.top + (thumb.top + thumb.bottom) / 2;
  int dragToX = redRect.left + (channel.left + channel.right) / 2;
  // The main window's point is 50 pixels right and down from its client origin; the panel is given
  // as its client origin and client size.
  std::printf("READY main=%d,%d panel=%d,%d,%d,%d diffuse=%d,%d thumb=%d,%d dragto=%d\n",
              static_cast<int>(mainClient.x) + 50, static_cast<int>(mainClient.y) + 50,
              static_cast<int>(panelClient.x), static_cast<int>(panelClient.y),
              static_cast<int>(panelArea.right), static_cast<int>(panelArea.bottom),
              static_cast<int>(diffuse.x), static_cast<int>(diffuse.y), thumbX, thumbY, dragToX);
  std::fflush(stdout);

  LARGE_INTEGER frequency{}, start{}, now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // WM_QUIT is itself removed and dispatched like any other message; the loop condition then sees
  // it and stops.
  while (msg.message != WM_QUIT) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    QueryPerformanceCounter(&now);
    // The counter difference is in ticks; 60 times the frequency is 60 seconds since the loop
    // began, after which the program returns 2 without printing QUIT.
    if (now.QuadPart - start.QuadPart > 60 * frequency.QuadPart) {
      std::printf("TIMEOUT\n");
      return 2;
    }
    Sleep(1);  // the test needs no frame rate; leave the CPU to the X server
  }
  std::printf("QUIT\n");
  return 0;
}
