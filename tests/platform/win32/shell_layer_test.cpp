// The layer's drop path: SDL's drop events for a window become one WM_DROPFILES
// per drop, posted to the window when it accepts files and is enabled, with names
// that open the files dropped, and DragQueryFileW and DragFinish read and free the
// HDROP it carries.
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdl_input.h"
#include "window_fixture.h"

namespace {

// Pushes one SDL drop event for the window id; `file` stays null for the begin and complete
// events, which carry no name.
void pushDrop(Uint32 windowId, Uint32 type, const char *file = nullptr) {
  SDL_Event e{};
  e.type = type;
  e.drop.windowID = windowId;
  e.drop.file = file ? SDL_strdup(file) : nullptr;  // the receiver frees it, as SDL's own
  SDL_PushEvent(&e);
}

// Brackets the names between SDL_DROPBEGIN and SDL_DROPCOMPLETE, the shape of one real drop; the
// layer gathers the names in between into a single WM_DROPFILES.
void pushDropOf(Uint32 windowId, std::initializer_list<const char *> files) {
  pushDrop(windowId, SDL_DROPBEGIN);
  for (const char *file : files) pushDrop(windowId, SDL_DROPFILE, file);
  pushDrop(windowId, SDL_DROPCOMPLETE);
}

// Asks first for the length without the terminator, then reads into a buffer one longer.
// DragQueryFileW returns the characters copied, so the resize drops the terminator: a 25-character
// name gives a 26-wide buffer and a 25-character string.
std::wstring queryName(HDROP drop, UINT index) {
  const UINT length = DragQueryFileW(drop, index, nullptr, 0);
  std::wstring name(length + 1, L'\0');
  name.resize(DragQueryFileW(drop, index, &name[0], length + 1));
  return name;
}

TEST_F(WindowTest, ADropOfFilesBecomesOneWmDropFilesWhoseNamesDragQueryFileWReads) {
  HWND h = createMain();
  ShowWindow(h, SW_SHOW);
  DragAcceptFiles(h, TRUE);
  // Pumping and clearing before the drop keeps the creation and showing messages out of the log,
  // so the drop is the only message logged for h.
  pumpAll();
  messageLog().clear();
  pushDropOf(sdlWindowId(glintworkWindowDrawable(h)),
             {"/tmp/my scans/bunny 2.ply", "/tmp/d\xC3\xA9j\xC3\xA0.ply"});
  pumpAll();

  ASSERT_EQ(loggedMessages(h), (std::vector<UINT>{WM_DROPFILES}));
  auto drop = reinterpret_cast<HDROP>(messageLog()[0].wParam);
  EXPECT_EQ(messageLog()[0].lParam, 0);
  // The index 0xFFFFFFFF asks for the number of names rather than a name; two were dropped.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  // "/tmp/" is 5 characters, "my scans/" 9 and "bunny 2.ply" 11, which makes 25.
  EXPECT_EQ(DragQueryFileW(drop, 0, nullptr, 0), 25u) << "length without the null";
  EXPECT_EQ(queryName(drop, 0), L"/tmp/my scans/bunny 2.ply");
  EXPECT_EQ(queryName(drop, 1), L"/tmp/d\u00e9j\u00e0.ply");
  WCHAR shortName[5];
  // A buffer of 5 takes 4 characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(DragQueryFileW(drop, 0, shortName, 5), 4u) << "as much as fits, with its null";
  EXPECT_EQ(std::wstring(shortName), L"/tmp");
  EXPECT_EQ(DragQueryFileW(drop, 2, shortName, 5), 0u) << "no third name";
  DragFinish(drop);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "a finished drop is gone";
  DestroyWindow(h);
}

TEST_F(WindowTest, DropsReachOnlyVisibleEnabledWindowsThatAcceptFiles) {
  struct Case {
    const char *label;
    bool accept, show, enable;
  };
  // Each case lacks just one of accepting files, being shown and being enabled; a fresh window per
  // case keeps one case's state out of the next.
  const Case cases[] = {
      {"never accepted", false, true, true},
      {"hidden", true, false, true},
      {"disabled, as the owner of a modal box is", true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    HWND h = createMain();
    if (c.show) ShowWindow(h, SW_SHOW);
    if (c.accept) DragAcceptFiles(h, TRUE);
    if (!c.enable) EnableWindow(h, FALSE);
    pumpAll();
    messageLog().clear();
    pushDropOf(sdlWindowId(glintworkWindowDrawable(h)), {"/tmp/a.ply"});
    pumpAll();
    EXPECT_EQ(findLogged(WM_DROPFILES), nullptr);
    DestroyWindow(h);
  }
  // Accepting, then no longer: the drop is discarded.
  HWND h = createMain();
  ShowWindow(h, SW_SHOW);
  DragAcceptFiles(h, TRUE);
  DragAcceptFiles(h, FALSE);
  pumpAll();
  messageLog().clear();
  pushDropOf(sdlWindowId(glintworkWindowDrawable(h)), {"/tmp/a.ply"});
  pumpAll();
  EXPECT_EQ(findLogged(WM_DROPFILES), nullptr);
  DestroyWindow(h);
}

// A host name need not be UTF-8 and may hold a '\\': the name a drop gives is the
// Windows path that opens the same file (the byte b it cannot say otherwise as
// U+DC00 + b), and a file opened by it is that file.
TEST_F(WindowTest, DroppedNamesAreWindowsPathsOfEveryHostName) {
  // GetTickCount makes the directory name differ between runs, so files a failed run leaves behind
  // do not meet this one.
  const std::string directory = "/tmp/glintwork-dropnames-" + std::to_string(GetTickCount());
  const std::string backslash = directory + "/a\\b.ply";
  const std::string latin1 = directory + "/d\xE9j\xE0.ply";  // not UTF-8
  ASSERT_EQ(system(("mkdir -p '" + directory + "'").c_str()), 0);
  for (const std::string &name : {backslash, latin1}) {
    FILE *file = fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Each file holds its own host name, so reading one back shows which file the Windows name
    // opened.
    fputs(name.c_str(), file);
    fclose(file);
  }
  HWND h = createMain();
  ShowWindow(h, SW_SHOW);
  DragAcceptFiles(h, TRUE);
  pumpAll();
  messageLog().clear();
  pushDropOf(sdlWindowId(glintworkWindowDrawable(h)), {backslash.c_str(), latin1.c_str()});
  pumpAll();
  ASSERT_EQ(loggedMessages(h), (std::vector<UINT>{WM_DROPFILES}));
  auto drop = reinterpret_cast<HDROP>(messageLog()[0].wParam);
  const std::wstring wideDirectory(directory.begin(), directory.end());
  const std::wstring names[] = {queryName(drop, 0), queryName(drop, 1)};
  // The backslash byte 0x5C becomes U+DC5C. The literal is split because a hex escape takes every
  // hex digit that follows it, and the b would be read as one more digit.
  EXPECT_EQ(names[0], wideDirectory +
                          L"/a\xDC5C"
                          L"b.ply");
  // Each byte of the non-UTF-8 name that is not ASCII becomes U+DC00 plus the byte: 0xE9 gives
  // U+DCE9.
  EXPECT_EQ(names[1], wideDirectory + L"/d\xDCE9j\xDCE0.ply");
  const std::string contents[] = {backslash, latin1};
  for (int i = 0; i < 2; ++i) {
    HANDLE file = CreateFileW(names[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << i;
    EXPECT_EQ(GetFileType(file), static_cast<DWORD>(FILE_TYPE_DISK));
    // _open_osfhandle turns the Win32 handle into a C runtime descriptor and _fdopen turns that
    // into a stream, so the fclose below closes the handle as well.
    FILE *stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY), "rb");
    ASSERT_NE(stream, nullptr);
    char text[256] = {};
    // Reading one byte less than the buffer keeps the zeroed last byte as the terminator for the
    // string compared next.
    EXPECT_EQ(fread(text, 1, sizeof text - 1, stream), contents[i].size());
    EXPECT_EQ(std::string(text), contents[i]) << "the very file dropped";
    fclose(stream);
  }
  DragFinish(drop);
  DestroyWindow(h);
  ASSERT_EQ(system(("rm -rf '" + directory + "'").c_str()), 0);
}

// Two drops pushed before a single pump still give two messages; each HDROP holds only its own
// names and is freed by its own DragFinish.
TEST_F(WindowTest, EachDropIsItsOwnMessage) {
  HWND h = createMain();
  ShowWindow(h, SW_SHOW);
  DragAcceptFiles(h, TRUE);
  pumpAll();
  messageLog().clear();
  const Uint32 id = sdlWindowId(glintworkWindowDrawable(h));
  pushDropOf(id, {"/tmp/first.ply"});
  pushDropOf(id, {"/tmp/second.ply", "/tmp/third.ply"});
  pumpAll();
  ASSERT_EQ(loggedMessages(h), (std::vector<UINT>{WM_DROPFILES, WM_DROPFILES}));
  auto first = reinterpret_cast<HDROP>(messageLog()[0].wParam);
  auto second = reinterpret_cast<HDROP>(messageLog()[1].wParam);
  EXPECT_EQ(DragQueryFileW(first, 0xFFFFFFFF, nullptr, 0), 1u);
  EXPECT_EQ(queryName(first, 0), L"/tmp/first.ply");
  EXPECT_EQ(DragQueryFileW(second, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(queryName(second, 1), L"/tmp/third.ply");
  DragFinish(first);
  DragFinish(second);
  DestroyWindow(h);
}

}  // namespace
