// Reports Glintwork's windows as a running Win32 implementation places them, for the
// run that compares the program under Wine with the program on the layer: started
// beside the program (same Wine prefix and server), it finds the main window and the
// "Illumination settings" panel by their titles and prints, one line each, their
// window and client rectangles on the screen and every panel control's rectangle in
// the panel's client coordinates, with a trackbar's position or a button's check
// state. Exits 1 when a window is missing.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

namespace {

void printWindow(const char *name, HWND window) {
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
  std::printf("window %s %ld %ld %ld %ld client %ld %ld %ld %ld\n", name, outer.left, outer.top, outer.right,
              outer.bottom, client.left, client.top, client.right, client.bottom);
}

BOOL CALLBACK printControl(HWND control, LPARAM panelHandle) {
  HWND panel = reinterpret_cast<HWND>(panelHandle);
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, panel, reinterpret_cast<POINT *>(&rect), 2);
  wchar_t className[64] = L"";
  GetClassNameW(control, className, 64);
  const int id = GetDlgCtrlID(control);
  long state = -1;
  if (lstrcmpiW(className, TRACKBAR_CLASSW) == 0) {
    state = static_cast<long>(SendMessageW(control, TBM_GETPOS, 0, 0));
  } else if (lstrcmpiW(className, L"Button") == 0) {
    state = static_cast<long>(SendMessageW(control, BM_GETCHECK, 0, 0));
  }
  std::printf("control %d %ls %ld %ld %ld %ld state %ld\n", id, className, rect.left, rect.top, rect.right,
              rect.bottom, state);
  return TRUE;
}

}  // namespace

int main() {
  HWND main = FindWindowW(nullptr, L"[Interactive Demo Application] - Glintwork");
  HWND panel = FindWindowW(nullptr, L"Illumination settings");
  if (main == nullptr || panel == nullptr) {
    std::fprintf(stderr, "window_report: the program's windows are not there\n");
    return 1;
  }
  printWindow("main", main);
  printWindow("panel", panel);
  EnumChildWindows(panel, printControl, reinterpret_cast<LPARAM>(panel));
  return 0;
}
