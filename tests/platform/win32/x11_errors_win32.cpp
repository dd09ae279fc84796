/*
 * Registers a class that only forwards to DefWindowProcW and creates one window of it; false if
 * either step fails, and the window handle is not kept.
 */
#include "x11_errors_win32.h"

#include <windows.h>

bool startLayerVideoWithAWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"X11ErrorPolicyTest";
  if (!RegisterClassExW(&wc)) return false;
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"X11 error policy", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, wc.hInstance, nullptr);
  return window != nullptr;
}
