// USER32's handle table: every window record under its HWND (here and nowhere
// else), creation order, lookups that refuse destroyed handles, the window tree's
// parent and ancestor questions, and the call scopes that keep destroyed records
// alive until the outermost public call returns.
#include "window_internal.h"
#include "page_host.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace glintwork {

namespace {

struct Table {
  std::map<HWND, std::unique_ptr<Window>> live;
  std::vector<HWND> order;                         // creation order
  std::vector<std::unique_ptr<Window>> graveyard;  // destroyed, freed when no call is under way
  uintptr_t nextHandle = 0x10010;
};

Table &table() {
  static Table t;
  return t;
}

int callDepth = 0;

}  // namespace

HWND newHandle() {
  Table &t = table();
  HWND h = reinterpret_cast<HWND>(t.nextHandle);
  t.nextHandle += 4;  // never reused, so a stale handle stays invalid
  return h;
}

void insertWindow(std::unique_ptr<Window> record) {
  Table &t = table();
  HWND h = record->handle;
  t.live.emplace(h, std::move(record));
  t.order.push_back(h);
}

void releaseRecord(HWND h) {
  Table &t = table();
  auto it = t.live.find(h);
  if (it == t.live.end()) return;
  Window *w = it->second.get();
  w->dead = true;
  forgetFocusAndCapture(h);
  if (Window *parent = findWindow(w->parent)) {
    auto &ch = parent->children;
    ch.erase(std::remove(ch.begin(), ch.end(), h), ch.end());
    if (Window *top = topLevelOf(parent)) top->surfaceDirty = true;
  }
  for (auto &entry : t.live)
    if (entry.second->lastFocus == h) entry.second->lastFocus = nullptr;
  dropMessagesFor(h);
  pageDestroy(*w);
  if (w->sdl) {
    SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
  }
  t.graveyard.push_back(std::move(it->second));
  t.live.erase(it);
  t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
}

Window *findWindow(HWND handle) {
  if (!handle) return nullptr;
  auto &live = table().live;
  auto it = live.find(handle);
  if (it == live.end() || it->second->dead) return nullptr;
  return it->second.get();
}

Window *checkWindow(HWND handle, const char *function) {
  Window *w = findWindow(handle);
  if (!w) {
    diag(Module::User32, function, "invalid window handle %p", static_cast<void *>(handle));
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  return w;
}

std::vector<HWND> allWindows() {
  std::vector<HWND> out;
  for (HWND h : table().order)
    if (findWindow(h)) out.push_back(h);
  return out;
}

bool isChild(const Window &window) { return (window.style & WS_CHILD) && window.parent; }

Window *topLevelOf(Window *window) {
  while (window && isChild(*window)) window = findWindow(window->parent);
  return window;
}

bool isDescendant(HWND ancestor, HWND window) {
  for (Window *w = findWindow(window); w; w = isChild(*w) ? findWindow(w->parent) : nullptr)
    if (w->handle == ancestor) return true;
  return false;
}

LRESULT sendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = findWindow(handle);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  return proc(handle, message, wParam, lParam);
}

void enterCall() { ++callDepth; }

void leaveCall() {
  if (--callDepth == 0) table().graveyard.clear();
}

}  // namespace glintwork
