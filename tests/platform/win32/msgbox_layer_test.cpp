// The layer's message box, offscreen: how it wraps and lays out its text (the
// geometry measured on Wine's OK boxes), what it draws, and its
// modal loop driven by SDL input (keys and clicks end it with IDOK, the owner is
// disabled meanwhile and other windows' messages are dispatched). MessageBoxW
// itself shows nothing offscreen; these tests make the box through the layer's
// own calls. The box under real X input is tests/e2e/msgbox_test.sh.
#include <gtest/gtest.h>

#include <windows.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "sdl_input.h"
#include "user32_internal.h"

namespace {

using glintwork::MessageBoxIcon;

glintwork::Font *boxFont() {
  glintwork::Window probe;
  return glintwork::fontFor(probe);
}

int widthOf(const std::wstring &text) { return glintwork::textWidth(boxFont(), text); }

TEST(MessageBoxText, WrapsAtBlanksAndLineBreaksAsTheBoxDoes) {
  const int width = widthOf(L"The quick brown fox");
  struct Case {
    const char *label;
    std::wstring text;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {"fits on one line", L"The quick brown fox", {L"The quick brown fox"}},
      {"breaks before the word that does not fit",
       L"The quick brown fox jumps over",
       {L"The quick brown fox", L"jumps over"}},
      {"the blanks at a break go", L"The quick brown fox    jumps", {L"The quick brown fox", L"jumps"}},
      {"blanks inside a line stay", L"The  quick", {L"The  quick"}},
      {"a line break ends the line", L"The\nquick brown", {L"The", L"quick brown"}},
      {"CR LF ends the line too", L"The\r\nquick", {L"The", L"quick"}},
      {"an empty line is kept", L"The\n\nquick", {L"The", L"", L"quick"}},
      {"a word wider than the line stands alone, whole",
       L"a Supercalifragilisticexpialidocious b",
       {L"a", L"Supercalifragilisticexpialidocious", L"b"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(glintwork::wrapMessageText(boxFont(), c.text, width, 10000), c.lines) << c.label;
}

TEST(MessageBoxText, AWordWiderThanTheScreenIsCutWhereItStopsFitting) {
  const std::wstring word = L"Supercalifragilisticexpialidocious";
  const int maxWidth = widthOf(L"Supercalifragilistic");
  std::vector<std::wstring> lines = glintwork::wrapMessageText(boxFont(), word, 50, maxWidth);
  ASSERT_GE(lines.size(), 2u);
  std::wstring joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(widthOf(lines[i]), maxWidth) << "piece " << i;
    if (i + 1 < lines.size()) {
      EXPECT_GT(widthOf(lines[i] + lines[i + 1].substr(0, 1)), maxWidth)
          << "piece " << i << " takes what fits";
    }
    joined += lines[i];
  }
  EXPECT_EQ(joined, word);
}

TEST(MessageBoxLayout, FollowsTheGeometryOfWinesBoxes) {
  const int line = glintwork::fontHeight(boxFont());
  const std::wstring longText =
      L"The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog. "
      L"The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog.";
  // The frame of a box: 3 px a side; the button is centred on the outer width.
  auto buttonLeft = [](int clientWidth) { return (clientWidth + 6 - 52) / 2; };

  // One line beside the icon: the text centred on the icon's height.
  auto one = glintwork::layoutMessageBox(boxFont(), L"Render initialization failed", true, 1000);
  ASSERT_EQ(one.lines.size(), 1u);
  EXPECT_EQ(one.icon.left, 12);
  EXPECT_EQ(one.icon.top, 8);
  EXPECT_EQ(one.icon.right, 44);
  EXPECT_EQ(one.icon.bottom, 40);
  EXPECT_EQ(one.text.left, 56);
  EXPECT_EQ(one.text.top, 8 + (32 - line) / 2);
  EXPECT_EQ(one.text.right - one.text.left, widthOf(L"Render initialization failed"));
  EXPECT_EQ(one.client.cx, 56 + widthOf(L"Render initialization failed") + 12);
  EXPECT_EQ(one.button.top, 48);
  EXPECT_EQ(one.button.bottom - one.button.top, 26);
  EXPECT_EQ(one.button.right - one.button.left, 52);
  EXPECT_EQ(one.button.left, buttonLeft(one.client.cx));
  EXPECT_EQ(one.client.cy, 48 + 26 + 8);

  // Many lines: wrapped within 266 px, the icon centred on the text.
  auto many = glintwork::layoutMessageBox(boxFont(), longText, true, 1000);
  ASSERT_GT(many.lines.size(), 3u);
  const int height = static_cast<int>(many.lines.size()) * line;
  EXPECT_LE(many.text.right - many.text.left, 266);
  EXPECT_EQ(many.text.top, 8);
  EXPECT_EQ(many.text.bottom, 8 + height);
  EXPECT_EQ(many.icon.top, 8 + (height - 32) / 2);
  EXPECT_EQ(many.button.top, 8 + height + 8);
  EXPECT_EQ(many.client.cy, 8 + height + 8 + 26 + 8);

  // No icon: the text at the top left; a short text keeps the box's least width.
  auto bare = glintwork::layoutMessageBox(boxFont(), L"x", false, 1000);
  EXPECT_EQ(bare.text.left, 12);
  EXPECT_EQ(bare.text.top, 8);
  EXPECT_EQ(bare.icon.right - bare.icon.left, 0);
  EXPECT_EQ(bare.client.cx, 98);
  EXPECT_EQ(bare.button.top, 8 + line + 8);
  EXPECT_EQ(bare.button.left, buttonLeft(98));

  // A long word widens the box up to the limit it is given, then is cut.
  auto word = glintwork::layoutMessageBox(boxFont(), std::wstring(120, L'W'), true, 400);
  EXPECT_EQ(word.text.right - word.text.left, [&] {
    int widest = 0;
    for (auto &l : word.lines) widest = std::max(widest, widthOf(l));
    return widest;
  }());
  EXPECT_LE(word.text.right - word.text.left, 400);
  EXPECT_GT(word.text.right - word.text.left, 266);
}

// Windows whose procedure notes whether its owner-to-be was enabled when a posted
// message reached it (the box's loop dispatches it).
struct OwnerNotes {
  int dispatched = 0;
  BOOL enabledThen = TRUE;
};
OwnerNotes notes;

LRESULT CALLBACK ownerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    ++notes.dispatched;
    notes.enabledThen = IsWindowEnabled(h);
    return 0;
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

class MessageBoxLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = ownerProc;
      wc.lpszClassName = L"boxOwner";
      ASSERT_NE(RegisterClassExW(&wc), 0);
      registered = true;
    }
    owner_ = CreateWindowExW(0, L"boxOwner", L"Owner", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    notes = OwnerNotes{};
  }
  void TearDown() override {
    if (IsWindow(owner_)) DestroyWindow(owner_);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND makeBox(UINT type = MB_ICONEXCLAMATION) {
    HWND box = glintwork::createMessageBox(owner_, L"Render initialization failed", L"Error!", type);
    EXPECT_NE(box, nullptr);
    return box;
  }

  static Uint32 sdlId(HWND top) {
    glintwork::Window *w = glintwork::findWindow(top);
    return w && w->sdl ? SDL_GetWindowID(w->sdl) : 0;
  }

  HWND owner_ = nullptr;
};

TEST_F(MessageBoxLoop, TheBoxIsAnOwnedWindowWithItsCaptionAndAFocusableOkButton) {
  HWND box = makeBox();
  wchar_t text[32] = {};
  GetWindowTextW(box, text, 32);
  EXPECT_STREQ(text, L"Error!");
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner_);
  HWND ok = GetDlgItem(box, IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(GetWindowLongW(ok, GWL_STYLE) & (BS_TYPEMASK | WS_TABSTOP), BS_DEFPUSHBUTTON | WS_TABSTOP);
  GetWindowTextW(ok, text, 32);
  EXPECT_STREQ(text, L"OK");
  DestroyWindow(box);
}

TEST_F(MessageBoxLoop, EachWayToAnswerEndsItWithIdOkAndGivesTheOwnerBack) {
  struct Case {
    const char *label;
    void (*input)(Uint32 id, POINT okCentre);
  };
  const Case cases[] = {
      {"Enter", [](Uint32 id, POINT) { pushKey(id, SDL_SCANCODE_RETURN, true); }},
      {"Escape", [](Uint32 id, POINT) { pushKey(id, SDL_SCANCODE_ESCAPE, true); }},
      {"Space",
       [](Uint32 id, POINT) {
         pushKey(id, SDL_SCANCODE_SPACE, true);
         pushKey(id, SDL_SCANCODE_SPACE, false);
       }},
      {"Alt+F4", [](Uint32 id, POINT) { pushKey(id, SDL_SCANCODE_F4, true, false, KMOD_LALT); }},
      {"a click on OK",
       [](Uint32 id, POINT p) {
         pushMouseButton(id, p.x, p.y, true);
         pushMouseButton(id, p.x, p.y, false);
       }},
      {"the close box", [](Uint32 id, POINT) { pushWindowEvent(id, SDL_WINDOWEVENT_CLOSE); }},
  };
  for (const Case &c : cases) {
    notes = OwnerNotes{};
    HWND box = makeBox();
    ASSERT_NE(box, nullptr) << c.label;
    RECT ok{};
    GetWindowRect(GetDlgItem(box, IDOK), &ok);
    POINT centre{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    ScreenToClient(box, &centre);
    PostMessageW(owner_, WM_USER + 1, 0, 0);
    c.input(sdlId(box), centre);
    // Should the input not end it, the quit message behind it does, unanswered.
    PostQuitMessage(99);
    EXPECT_EQ(glintwork::runMessageBox(box), IDOK) << c.label;
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.label;
    EXPECT_FALSE(IsWindow(box)) << c.label;
    EXPECT_TRUE(IsWindowEnabled(owner_)) << c.label;
    EXPECT_EQ(notes.dispatched, 1) << c.label << ": the owner's message was dispatched during the box";
    EXPECT_FALSE(notes.enabledThen) << c.label << ": the owner was disabled while the box ran";
  }
}

TEST_F(MessageBoxLoop, OtherKeysAndClicksOnTheDisabledOwnerDoNotEndIt) {
  HWND box = makeBox();
  pushKey(sdlId(box), SDL_SCANCODE_A, true);
  pushKey(sdlId(box), SDL_SCANCODE_A, false);
  pushMouseButton(sdlId(owner_), 20, 20, true);
  pushMouseButton(sdlId(owner_), 20, 20, false);
  PostMessageW(owner_, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  // Only the quit message ends the box, unanswered; it stays for the caller's loop.
  EXPECT_EQ(glintwork::runMessageBox(box), 0);
  EXPECT_EQ(notes.dispatched, 1);
  EXPECT_FALSE(IsWindow(box));
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(MessageBoxLoop, DrawsTheIconTheFlagsAskForBesideTheText) {
  struct Case {
    const char *label;
    UINT type;
    int x0, y0;  // a 5 x 6 px patch of the icon's colour, clear of its glyph, in the icon's square
    bool (*looksRight)(Uint8 r, Uint8 g, Uint8 b);
  };
  const Case cases[] = {
      {"exclamation: yellow", MB_ICONEXCLAMATION, 6, 22,
       [](Uint8 r, Uint8 g, Uint8 b) { return r > 200 && g > 150 && b < 100; }},
      {"error: red", MB_ICONERROR, 4, 13,
       [](Uint8 r, Uint8 g, Uint8 b) { return r > 180 && g < 100 && b < 100; }},
      {"information: blue", MB_ICONINFORMATION, 4, 13,
       [](Uint8 r, Uint8, Uint8 b) { return b > 150 && r < 100; }},
      {"question: blue", MB_ICONQUESTION, 3, 13, [](Uint8 r, Uint8, Uint8 b) { return b > 150 && r < 100; }},
      {"none: the face colour", MB_OK, 6, 22,
       [](Uint8 r, Uint8 g, Uint8 b) { return r > 230 && g > 230 && b > 230; }},
  };
  for (const Case &c : cases) {
    HWND box = makeBox(c.type);
    ASSERT_NE(box, nullptr) << c.label;
    ShowWindow(box, SW_SHOWNORMAL);
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    SDL_Surface *canvas = glintwork::windowCanvas(box);
    ASSERT_NE(canvas, nullptr) << c.label;
    auto pixel = [canvas](int x, int y) {
      return static_cast<Uint32 *>(canvas->pixels)[y * canvas->pitch / 4 + x];
    };
    // The icon's square starts at (12, 8) beside one line of text.
    int matching = 0;
    for (int y = 8 + c.y0; y < 8 + c.y0 + 6; ++y)
      for (int x = 12 + c.x0; x < 12 + c.x0 + 5; ++x) {
        Uint32 p = pixel(x, y);
        matching += c.looksRight((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    EXPECT_GE(matching, 28) << c.label;
    // The text's ink lies inside its block, beside where the icon is or would be.
    RECT client{};
    GetClientRect(box, &client);
    int inkInText = 0, inkRight = 0;
    for (int y = 0; y < 45; ++y)
      for (int x = 50; x < client.right; ++x) {
        Uint32 p = pixel(x, y);
        bool ink = ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
        if (x < client.right - 12)
          inkInText += ink;
        else
          inkRight += ink;
      }
    if (c.type != MB_OK) {
      EXPECT_GT(inkInText, 50) << c.label;
      EXPECT_EQ(inkRight, 0) << c.label << ": nothing in the right margin";
    }
    DestroyWindow(box);
  }
}

TEST(MessageBoxRefusals, ButtonSetsOtherThanOkAreRefusedAndSaidOnceEach) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, L"Retry?", L"Q", MB_RETRYCANCEL), 0);
  EXPECT_EQ(MessageBoxW(nullptr, L"Retry?", L"Q", MB_RETRYCANCEL), 0);
  EXPECT_EQ(MessageBoxW(nullptr, L"Sure?", L"Q", MB_OKCANCEL), 0);
  EXPECT_EQ(MessageBoxW(nullptr, L"Fine", L"Q", MB_OK | MB_ICONINFORMATION | 0x4000 /* MB_HELP */), IDOK);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Q: Retry?\n"
            "user32: MessageBoxW: button set 0x5 is not implemented (only MB_OK); no box is shown\n"
            "Q: Retry?\n"
            "Q: Sure?\n"
            "user32: MessageBoxW: button set 0x1 is not implemented (only MB_OK); no box is shown\n"
            "Q: Fine\n"
            "user32: MessageBoxW: flags 0x4000 are not implemented and are ignored\n");
}

}  // namespace
