// What Windows does, through the public API alone (also run under Wine): a window
// accepts dropped files once DragAcceptFiles says so, which is its
// WS_EX_ACCEPTFILES style; and the UTF-8 code page converts text both ways with
// Windows' sizes, terminators and errors.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "window_fixture.h"

namespace {

// The extended style is read before and compared whole after each call, so the test sees that only
// the WS_EX_ACCEPTFILES bit changes.
TEST_F(WindowTest, DragAcceptFilesSetsAndClearsWsExAcceptFiles) {
  HWND h = createMain();
  const LONG_PTR before = GetWindowLongPtrW(h, GWL_EXSTYLE);
  EXPECT_EQ(before & WS_EX_ACCEPTFILES, 0);
  DragAcceptFiles(h, TRUE);
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE), before | WS_EX_ACCEPTFILES);
  DragAcceptFiles(h, FALSE);
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE), before) << "the other extended styles stay";
  DestroyWindow(h);
}

TEST(CodePage, Utf8ConvertsBothWaysWithWindowsSizes) {
  // "dé€.ply": 1 + 2 + 3 + 4 bytes, 7 characters.
  const char utf8[] = "d\xC3\xA9\xE2\x82\xAC.ply";
  const wchar_t wide[] = L"d\u00e9\u20ac.ply";
  struct Case {
    const char *label;
    int textBytes;
    int expected;  // characters, with the terminator when the length was -1
  };
  // With -1 the count is the whole string and its terminator, 7 + 1 = 8. All 10 bytes counted give
  // 7 with no terminator. The first 3 bytes are the d and the two-byte character, which makes 2
  // characters.
  const Case cases[] = {{"null-terminated", -1, 8}, {"counted", 10, 7}, {"counted, first 3 bytes", 3, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, c.textBytes, nullptr, 0), c.expected) << "size only";
    WCHAR out[16];
    // Filling the buffer with 'x' first shows where the conversion stopped writing.
    wmemset(out, L'x', 16);
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, c.textBytes, out, 16), c.expected);
    EXPECT_EQ(std::wstring(out, static_cast<size_t>(c.expected)),
              std::wstring(wide, static_cast<size_t>(c.expected)));
    EXPECT_EQ(out[c.expected], L'x') << "nothing written past the count";
  }
  // Back to UTF-8 with -1 gives the 10 bytes plus the terminator, 11.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 11);
  char back[16] = {};
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, sizeof back, nullptr, nullptr), 11);
  EXPECT_STREQ(back, utf8);
  // Three wide characters counted give their 1 + 2 + 3 bytes and no terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 3, back, sizeof back, nullptr, nullptr), 6) << "counted";
}

TEST(CodePage, RefusalsGiveZeroAndTheLastError) {
  WCHAR small[3];
  char narrow[3];
  struct Case {
    const char *label;
    int (*call)(WCHAR *small, char *narrow);
    DWORD error;
  };
  // The wide case needs 7 characters for abcdef and its terminator and is given 3; a zero-length
  // input is refused outright rather than giving an empty result.
  const Case cases[] = {
      {"wide buffer too small",
       [](WCHAR *w, char *) { return MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, w, 3); },
       ERROR_INSUFFICIENT_BUFFER},
      {"narrow buffer too small",
       [](WCHAR *, char *n) {
         return WideCharToMultiByte(CP_UTF8, 0, L"abcdef", -1, n, 3, nullptr, nullptr);
       },
       ERROR_INSUFFICIENT_BUFFER},
      {"invalid UTF-8 with MB_ERR_INVALID_CHARS",
       [](WCHAR *w, char *) { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, w, 3); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"zero bytes to convert",
       [](WCHAR *w, char *) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 3); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Clearing the error first keeps a value left by an earlier call from passing as this case's.
    SetLastError(0);
    EXPECT_EQ(c.call(small, narrow), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
