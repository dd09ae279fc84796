// USER32 window classes: the program's classes (RegisterClassExW, looked up by
// name per instance or by atom, case-insensitively) and the layer's own (Button,
// Static, the dialog class, comctl32's trackbar), which a program's class of the
// same name hides. Left out: class menus, GetClassInfoExW and the class-long
// accessors.
#include "window_internal.h"

#include <algorithm>
#include <cwchar>

namespace glintwork {

namespace {

// The one registry of every class, the program's and the layer's, in registration order, built on
// its first call. Entries are held by unique_ptr, so a WindowClass pointer given out to a window
// stays valid when the vector grows. Erasing an entry in UnregisterClassW frees it.
std::vector<std::unique_ptr<WindowClass>> &classes() {
  static std::vector<std::unique_ptr<WindowClass>> all;
  return all;
}

// Each registration that is given no fixed atom takes the next value, counting up from 0xC000.
// Unregistering a class does not hand its atom back.
ATOM nextAtom = 0xC000;

}  // namespace

// A second registration under a system class's name returns that class's atom and drops the new
// info and ops. A nonzero `atom` fixes the atom; zero takes the counter's next one.
ATOM registerSystemClass(const WNDCLASSEXW &info, const ControlOps &ops, ATOM atom) {
  for (auto &c : classes())
    if (c->system && equalsNoCase(c->name, info.lpszClassName)) return c->atom;
  auto c = std::make_unique<WindowClass>();
  c->name = info.lpszClassName;
  c->info = info;
  // The stored copy keeps no pointer into the caller's string, because the name now lives in
  // c->name.
  c->info.lpszClassName = nullptr;
  c->ops = ops;
  c->system = true;
  c->atom = atom ? atom : nextAtom++;
  classes().push_back(std::move(c));
  return classes().back()->atom;
}

// It calls registerUser32Classes first, so the layer's classes exist before any lookup. An atom
// matches the first class that has it, whether system or program. A name goes through three
// passes. For example, a class registered under instance A and looked up with instance B fails the
// first pass but is returned by the second.
WindowClass *findClass(LPCWSTR name, HINSTANCE instance) {
  registerUser32Classes();
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto &c : classes())
      if (c->atom == atom) return c.get();
    return nullptr;
  }
  // The program's own classes first, then the layer's.
  for (auto &c : classes())
    if (!c->system && equalsNoCase(c->name, name) && (c->info.hInstance == instance || !instance))
      return c.get();
  for (auto &c : classes())
    if (!c->system && equalsNoCase(c->name, name)) return c.get();
  // The layer's classes come last, so a program's class named "Button" hides the layer's one.
  for (auto &c : classes())
    if (c->system && equalsNoCase(c->name, name)) return c.get();
  return nullptr;
}

}  // namespace glintwork

using namespace glintwork;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *wc) {
  GW_TRACE(Module::User32, "RegisterClassExW", "%s", wc ? nameForMessage(wc->lpszClassName).c_str() : "NULL");
  registerUser32Classes();
  // A null pointer, or a cbSize of any other size, returns atom 0 with ERROR_INVALID_PARAMETER.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    diag(Module::User32, "RegisterClassExW", "%s", wc ? "cbSize is not sizeof(WNDCLASSEXW)" : "null class");
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A class without a window procedure registers, as on Windows; CreateWindowExW
  // refuses its windows.
  if (!wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0) {
    diag(Module::User32, "RegisterClassExW", "malformed class %s (needs a class name)",
         nameForMessage(wc->lpszClassName).c_str());
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The duplicate check is per instance. The same name under another hInstance becomes a second
  // class, and findClass then tells the two apart by instance. A system class of that name is no
  // conflict.
  for (auto &c : classes())
    if (!c->system && c->info.hInstance == wc->hInstance && equalsNoCase(c->name, wc->lpszClassName)) {
      diag(Module::User32, "RegisterClassExW", "class %s is already registered",
           narrow(wc->lpszClassName).c_str());
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->info = *wc;
  c->info.lpszClassName = nullptr;
  // The menu name is not kept, and the class name survives only in c->name.
  c->info.lpszMenuName = nullptr;
  c->atom = nextAtom++;
  ATOM atom = c->atom;
  classes().push_back(std::move(c));
  return atom;
}

// Only program classes registered under the same instance can be removed, matched by atom or by
// name. Erasing frees the WindowClass, so the class is refused while any window still points at
// it.
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  GW_TRACE(Module::User32, "UnregisterClassW", "%s", nameForMessage(className).c_str());
  auto &all = classes();
  for (auto it = all.begin(); it != all.end(); ++it) {
    WindowClass *c = it->get();
    if (c->system || c->info.hInstance != instance) continue;
    // A null className passes IS_INTRESOURCE as atom 0, which no counter-given atom equals, so it
    // ends in ERROR_CLASS_DOES_NOT_EXIST.
    bool same = IS_INTRESOURCE(className)
                    ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                    : (className && equalsNoCase(c->name, className));
    if (!same) continue;
    for (HWND h : allWindows())
      if (findWindow(h)->windowClass == c) {
        diag(Module::User32, "UnregisterClassW", "class %s still has windows", narrow(c->name).c_str());
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    all.erase(it);
    return TRUE;
  }
  diag(Module::User32, "UnregisterClassW", "no class %s", nameForMessage(className).c_str());
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// It copies at most size-1 characters plus the null and returns the count without the null. For
// example, "Button" with size 4 gives "But" and returns 3.
int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int size) {
  GW_TRACE(Module::User32, "GetClassNameW", "%p", static_cast<void *>(window));
  Window *w = checkWindow(window, "GetClassNameW");
  if (!w || !buffer || size <= 0) return 0;
  size_t n = std::min<size_t>(w->windowClass->name.size(), static_cast<size_t>(size) - 1);
  std::wmemcpy(buffer, w->windowClass->name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // extern "C"
