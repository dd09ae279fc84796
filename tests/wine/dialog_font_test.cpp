// The Windows side's dialog font: "MS Shell Dlg" 8 pt measures 6 x 13 dialog base
// units at 96 DPI, as on Windows. Under Wine this holds only when the prefix has
// Wine's own fonts (run-tests.sh links them in); with a host font standing in,
// every dialog rectangle the window tests see would be measured differently.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

INT_PTR CALLBACK ignoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(DialogFont, MsShellDlgEightPointMeasuresSixByThirteenBaseUnits) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi != 96) GTEST_SKIP() << "the base units are those of 96 DPI; this display has " << dpi;

  HWND dialog =
      CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(7), nullptr, ignoreMessages, 0);
  ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
  RECT units = {0, 0, 4, 8};  // MapDialogRect maps 4 x 8 dialog units to the base units
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  DestroyWindow(dialog);
}

}  // namespace
