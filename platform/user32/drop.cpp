// USER32's side of dropping files on a window: SDL's drop events (the names SDL
// got from the host's drag and drop) become one WM_DROPFILES for each drop, with
// an HDROP block as Windows lays it out, posted to the window under the pointer
// that accepts files. Left out: drops of text (SDL_DROPTEXT is discarded), and the
// non-client flag (always FALSE: SDL reports drops on the client area). A disabled
// window takes no drop.
#include "drop_files.h"

#include "user32_internal.h"
#include "page_host.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace glintwork {

namespace {

std::set<const void *> &liveBlocks() {
  static std::set<const void *> blocks;
  return blocks;
}

// Names of drops under way, by SDL window id.
std::map<Uint32, std::vector<std::wstring>> &pendingDrops() {
  static std::map<Uint32, std::vector<std::wstring>> drops;
  return drops;
}

Window *topLevelOfSdl(Uint32 id) {
  for (HWND h : allWindows()) {
    Window *w = findWindow(h);
    if ((w->sdl && SDL_GetWindowID(w->sdl) == id) || pageWindowIs(*w, id)) return w;
  }
  return nullptr;
}

// The window under the pointer in `top` (top itself when the pointer is elsewhere),
// then up its parents to the first that accepts files; null when none does.
HWND dropTarget(Window *top, POINT *screenPoint) {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  *screenPoint = POINT{x, y};
  POINT origin = clientOriginOnScreen(*top);
  SIZE size = clientSize(*top);
  POINT local{x - origin.x, y - origin.y};
  HWND hit = top->handle;
  if (local.x >= 0 && local.y >= 0 && local.x < size.cx && local.y < size.cy)
    hit = childFromPoint(top->handle, local);
  for (Window *w = findWindow(hit); w != nullptr; w = isChild(*w) ? findWindow(w->parent) : nullptr) {
    if (w->exStyle & WS_EX_ACCEPTFILES) return w->handle;
  }
  return nullptr;
}

void deliver(Uint32 windowId, std::vector<std::wstring> names) {
  if (names.empty()) return;
  Window *top = topLevelOfSdl(windowId);
  if (top == nullptr || !(top->style & WS_VISIBLE)) return;
  POINT point{};
  HWND target = dropTarget(top, &point);
  if (target == nullptr) {
    GW_TRACE(Module::User32, "deliver", "%zu file(s) dropped on a window that accepts none", names.size());
    return;
  }
  // A disabled window (the owner of a modal box) takes no drop, as it takes no click.
  if (!IsWindowEnabled(target) || !IsWindowEnabled(top->handle)) {
    GW_TRACE(Module::User32, "deliver", "%zu file(s) dropped on a disabled window", names.size());
    return;
  }
  ScreenToClient(target, &point);
  postMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(newDropBlock(names, point)), 0);
}

}  // namespace

void *newDropBlock(const std::vector<std::wstring> &names, POINT point) {
  size_t characters = 1;  // the null that ends the list
  for (const std::wstring &name : names) characters += name.size() + 1;
  const size_t bytes = sizeof(DropFilesHeader) + characters * sizeof(WCHAR);
  auto *block = static_cast<unsigned char *>(std::calloc(1, bytes));
  if (block == nullptr) return nullptr;
  DropFilesHeader header{static_cast<DWORD>(sizeof(DropFilesHeader)), point, FALSE, TRUE};
  std::memcpy(block, &header, sizeof header);
  auto *out = reinterpret_cast<WCHAR *>(block + sizeof(DropFilesHeader));
  for (const std::wstring &name : names) {
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    out += name.size() + 1;
  }
  liveBlocks().insert(block);
  return block;
}

bool isDropBlock(const void *block) { return block != nullptr && liveBlocks().count(block) != 0; }

void freeDropBlock(void *block) {
  if (liveBlocks().erase(block) != 0) std::free(block);
}

void pumpDrop(const SDL_DropEvent &event) {
  switch (event.type) {
    case SDL_DROPBEGIN: pendingDrops()[event.windowID].clear(); break;
    case SDL_DROPFILE:
      // The name as a Windows path: every name the host holds has one.
      if (event.file != nullptr) pendingDrops()[event.windowID].push_back(windowsPathOf(event.file));
      break;
    case SDL_DROPCOMPLETE: {
      auto found = pendingDrops().find(event.windowID);
      if (found == pendingDrops().end()) break;
      std::vector<std::wstring> names = std::move(found->second);
      pendingDrops().erase(found);
      deliver(event.windowID, std::move(names));
      break;
    }
    default: break;
  }
  // SDL hands the receiver of a file or text drop the name to free.
  if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.file);
}

}  // namespace glintwork
