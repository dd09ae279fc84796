// USER32 window creation and destruction and the window tree. CreateWindowExW
// sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, and shows a WS_VISIBLE window
// last; a child joins its parent's children (z-order is creation order), a
// top-level window with a parent is owned by that parent's top-level window.
// DestroyWindow destroys the owned windows first, then sends WM_DESTROY parent
// first and WM_NCDESTROY children first. Left out: menus, non-client messages,
// changing parents, multiple threads.
#include "window_internal.h"
#include "page_host.h"

#include <SDL.h>

#include <algorithm>

namespace glintwork {

namespace {

// The class a window is created from, or null (with the error set) when there is
// none or it has no window procedure.
WindowClass *creatableClass(LPCWSTR className, HINSTANCE instance) {
  WindowClass *cls = findClass(className, instance);
  if (!cls) {
    diag(Module::User32, "CreateWindowExW", "no window class %s", nameForMessage(className).c_str());
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (!cls->info.lpfnWndProc) {
    // Windows would call through the null procedure with WM_NCCREATE.
    diag(Module::User32, "CreateWindowExW", "window class %s has no window procedure",
         narrow(cls->name).c_str());
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return cls;
}

// False (with the error set) for a bad parent handle or a child without a parent.
bool checkParent(HWND parent, DWORD style, const WindowClass &cls, Window *&parentWindow) {
  parentWindow = nullptr;
  if (parent) {
    parentWindow = checkWindow(parent, "CreateWindowExW");
    return parentWindow != nullptr;
  }
  if (style & WS_CHILD) {
    diag(Module::User32, "CreateWindowExW", "WS_CHILD window of class %s without a parent",
         narrow(cls.name).c_str());
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// CW_USEDEFAULT resolved: a top-level window cascades and is 800 x 600; a child
// sits at its parent's origin with no size.
void resolvePlacement(DWORD style, int &x, int &y, int &width, int &height) {
  if (!(style & WS_CHILD)) {
    if (x == CW_USEDEFAULT) {
      POINT p = defaultPosition();
      x = p.x;
      y = p.y;
    }
    if (width == CW_USEDEFAULT) {
      width = 800;
      height = 600;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
}

// The new window's record, not yet visible and not yet in the table.
std::unique_ptr<Window> newRecord(WindowClass &cls, DWORD exStyle, LPCWSTR windowName, DWORD style,
                                  HWND parent, Window *parentWindow, HMENU menu, HINSTANCE instance) {
  auto record = std::make_unique<Window>();
  Window &w = *record;
  w.handle = newHandle();
  w.windowClass = &cls;
  w.proc = cls.info.lpfnWndProc;
  w.style = style & ~static_cast<DWORD>(WS_VISIBLE);
  w.exStyle = exStyle;
  w.text = windowName ? windowName : L"";
  w.instance = instance;
  w.extra.assign(static_cast<size_t>(std::max(cls.info.cbWndExtra, 0)), 0);
  if (style & WS_CHILD) {
    w.parent = parent;
    w.id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parentWindow) {
    w.owner = topLevelOf(parentWindow)->handle;
  }
  return record;
}

// Sends the creation messages and shows a WS_VISIBLE window; the handle, or null
// when the window refused creation or went away on the way.
HWND sendCreationMessages(HWND h, CREATESTRUCTW &cs, bool visible) {
  if (!sendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    diag(Module::User32, "CreateWindowExW", "WM_NCCREATE refused the window");
    if (findWindow(h)) {
      sendMessage(h, WM_NCDESTROY, 0, 0);
      releaseRecord(h);
    }
    return nullptr;
  }
  if (!findWindow(h)) return nullptr;
  if (sendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    diag(Module::User32, "CreateWindowExW", "WM_CREATE refused the window");
    DestroyWindow(h);
    return nullptr;
  }
  if (!findWindow(h)) return nullptr;
  sendSizeAndMove(h);
  if (!findWindow(h)) return nullptr;
  if (visible) ShowWindow(h, SW_SHOW);
  return findWindow(h) ? h : nullptr;
}

void sendDestroy(HWND h) {
  sendMessage(h, WM_DESTROY, 0, 0);
  Window *w = findWindow(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids)
    if (Window *kw = findWindow(k)) {
      kw->destroying = true;
      sendDestroy(k);
    }
}

void sendNcDestroy(HWND h) {
  Window *w = findWindow(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) sendNcDestroy(k);
  sendMessage(h, WM_NCDESTROY, 0, 0);
  releaseRecord(h);
}

}  // namespace

}  // namespace glintwork

using namespace glintwork;

extern "C" {

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
  GW_TRACE(Module::User32, "CreateWindowExW", "class %s style 0x%08x %dx%d",
           nameForMessage(className).c_str(), static_cast<unsigned>(style), width, height);
  CallScope scope;
  WindowClass *cls = creatableClass(className, instance);
  Window *parentWindow = nullptr;
  if (!cls || !checkParent(parent, style, *cls, parentWindow)) return nullptr;

  std::unique_ptr<Window> record =
      newRecord(*cls, exStyle, windowName, style, parent, parentWindow, menu, instance);
  resolvePlacement(style, x, y, width, height);
  record->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  if (!(style & WS_CHILD) && !createHostWindow(*record)) return nullptr;

  HWND h = record->handle;
  // Where the window landed (CW_USEDEFAULT resolved), in its parent's client
  // coordinates: what a test compares with another implementation's placement.
  const int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<INT_PTR>(menu)) : 0;
  const RECT &placed = record->rect;
  GW_TRACE(Module::User32, "CreateWindowExW", "created %p class %s id %d parent %p at %d,%d %dx%d",
           static_cast<void *>(h), nameForMessage(className).c_str(), id, static_cast<void *>(parent),
           static_cast<int>(placed.left), static_cast<int>(placed.top),
           static_cast<int>(placed.right - placed.left), static_cast<int>(placed.bottom - placed.top));
  insertWindow(std::move(record));
  if (parentWindow && (style & WS_CHILD)) parentWindow->children.push_back(h);

  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  return sendCreationMessages(h, cs, (style & WS_VISIBLE) != 0);
}

BOOL WINAPI DestroyWindow(HWND window) {
  GW_TRACE(Module::User32, "DestroyWindow", "%p", static_cast<void *>(window));
  CallScope scope;
  Window *w = checkWindow(window, "DestroyWindow");
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned windows go first.
  if (!isChild(*w))
    for (HWND other : allWindows()) {
      Window *o = findWindow(other);
      if (o && o->owner == window && !o->destroying) DestroyWindow(other);
    }
  w = findWindow(window);
  if (!w) return TRUE;
  dropFocusAndCaptureWithin(window);
  if (w->sdl) SDL_HideWindow(w->sdl);
  pageShow(*w, false);
  if (isChild(*w))
    if (Window *top = topLevelOf(findWindow(w->parent))) top->surfaceDirty = true;
  sendDestroy(window);
  sendNcDestroy(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return findWindow(window) ? TRUE : FALSE; }

HWND WINAPI GetParent(HWND window) {
  GW_TRACE(Module::User32, "GetParent", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "GetParent");
  if (!w) return nullptr;
  return isChild(*w) ? w->parent : w->owner;
}

HWND WINAPI GetWindow(HWND window, UINT relation) {
  GW_TRACE(Module::User32, "GetWindow", "%p %u", static_cast<void *>(window), relation);
  Window *w = checkWindow(window, "GetWindow");
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return isChild(*w) ? nullptr : w->owner;
  // Siblings: a child's among its parent's children, in z-order.
  std::vector<HWND> siblings;
  if (Window *parent = isChild(*w) ? findWindow(w->parent) : nullptr)
    siblings = parent->children;
  else
    for (HWND h : allWindows())
      if (!isChild(*findWindow(h))) siblings.push_back(h);
  auto at = std::find(siblings.begin(), siblings.end(), window);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
    case GW_HWNDPREV: return (at == siblings.end() || at == siblings.begin()) ? nullptr : *(at - 1);
    default:
      diag(Module::User32, "GetWindow", "unsupported relation %u", relation);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

int WINAPI GetDlgCtrlID(HWND window) {
  GW_TRACE(Module::User32, "GetDlgCtrlID", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "GetDlgCtrlID");
  if (!w || !isChild(*w)) return 0;
  return static_cast<int>(w->id);
}

}  // extern "C"
