// Opening a mesh file the user names: the path goes to openUserMesh in the
// program's narrow (ANSI) encoding, as the catalogue's paths do; its reason for
// refusing a file becomes the text of one box owned by the main window. The wait
// cursor shows from the drop (or the start) until the mesh has been drawn, or until
// the box comes up; then the class's arrow comes back.
#include "openmesh.h"

#include <string>

#include "app/commandline.h"
#include "caption.h"
#include "catalogue/usermesh.h"

namespace {

// The wait cursor is up until the next frame has been drawn.
bool waitingForFrame = false;

void showArrow() {
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));  // the main window class's cursor
}

std::wstring wideText(const std::string &text) {
  const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (count <= 0) return L"";
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], count);
  wide.resize(static_cast<size_t>(count - 1));
  return wide;
}

std::string narrowPath(const std::wstring &path) {
  const int count = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return "";
  std::string narrow(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, &narrow[0], count, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(count - 1));
  return narrow;
}

void openMeshPath(HWND window, Renderer &renderer, const std::string &path) {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  std::string reason;
  OpenedMeshSize size = {};
  if (openUserMesh(renderer, path.c_str(), &reason, &size)) {
    captionMeshOpened(window, openedMeshCaption(path, size.vertices, size.faces));
    waitingForFrame = true;
    return;
  }
  waitingForFrame = false;
  showArrow();
  MessageBoxW(window, wideText(reason).c_str(), L"Cannot open mesh", MB_ICONEXCLAMATION);
}

}  // namespace

void openMeshFromCommandLine(HWND window, Renderer &renderer, const char *commandLine) {
  std::string path;
  if (firstCommandLineArgument(commandLine, &path)) openMeshPath(window, renderer, path);
}

void openDroppedMesh(HWND window, Renderer *renderer, HDROP drop) {
  std::wstring name;
  if (renderer != nullptr && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    name.assign(length + 1, L'\0');
    name.resize(DragQueryFileW(drop, 0, &name[0], length + 1));
  }
  // The names are copied out: the drop is finished before the (possibly long) load.
  DragFinish(drop);
  if (!name.empty()) openMeshPath(window, *renderer, narrowPath(name));
}

void meshFrameDrawn() {
  if (waitingForFrame) {
    waitingForFrame = false;
    showArrow();
  }
}
