// The layer's drop path: SDL's drop events for a window become one WM_DROPFILES
// per drop, posted to the window when it accepts files, and DragQueryFileW and
// DragFinish read and free the HDROP it carries.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "sdl_input.h"
#include "window_fixture.h"

namespace {

void pushDrop(Uint32 windowId, Uint32 type, const char *file = nullptr) {
  SDL_Event e{};
  e.type = type;
  e.drop.windowID = windowId;
  e.drop.file = file ? SDL_strdup(file) : nullptr;  // the receiver frees it, as SDL's own
  SDL_PushEvent(&e);
}

void pushDropOf(Uint32 windowId, std::initializer_list<const char *> files) {
  pushDrop(windowId, SDL_DROPBEGIN);
  for (const char *file : files) pushDrop(windowId, SDL_DROPFILE, file);
  pushDrop(windowId, SDL_DROPCOMPLETE);
}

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
  pumpAll();
  messageLog().clear();
  pushDropOf(sdlWindowId(glintworkWindowDrawable(h)),
             {"/tmp/my scans/bunny 2.ply", "/tmp/d\xC3\xA9j\xC3\xA0.ply"});
  pumpAll();

  ASSERT_EQ(loggedMessages(h), (std::vector<UINT>{WM_DROPFILES}));
  auto drop = reinterpret_cast<HDROP>(messageLog()[0].wParam);
  EXPECT_EQ(messageLog()[0].lParam, 0);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileW(drop, 0, nullptr, 0), 25u) << "length without the null";
  EXPECT_EQ(queryName(drop, 0), L"/tmp/my scans/bunny 2.ply");
  EXPECT_EQ(queryName(drop, 1), L"/tmp/d\u00e9j\u00e0.ply");
  WCHAR shortName[5];
  EXPECT_EQ(DragQueryFileW(drop, 0, shortName, 5), 4u) << "as much as fits, with its null";
  EXPECT_EQ(std::wstring(shortName), L"/tmp");
  EXPECT_EQ(DragQueryFileW(drop, 2, shortName, 5), 0u) << "no third name";
  DragFinish(drop);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "a finished drop is gone";
  DestroyWindow(h);
}

TEST_F(WindowTest, DropsReachOnlyVisibleWindowsThatAcceptFiles) {
  struct Case {
    const char *label;
    bool accept, show;
  };
  const Case cases[] = {
      {"never accepted", false, true},
      {"hidden", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    HWND h = createMain();
    if (c.show) ShowWindow(h, SW_SHOW);
    if (c.accept) DragAcceptFiles(h, TRUE);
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
