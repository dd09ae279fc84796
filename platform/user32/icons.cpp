// USER32 icons and cursors: LoadIconW and LoadCursorW hand out the stock ones
// (IDI_APPLICATION and its kin, IDC_ARROW and its kin) as handles the layer only
// passes along. Left out: icons and cursors from resources, drawing them.
#include "window_internal.h"

using namespace glintwork;

extern "C" {

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  GW_TRACE(Module::User32, "LoadIconW", "%s", nameForMessage(name).c_str());
  ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  if (!instance && IS_INTRESOURCE(name) && id >= 32512 && id <= 32518)
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x10000 + id));
  diag(Module::User32, "LoadIconW", "only the stock icons are available (asked for %s)",
       nameForMessage(name).c_str());
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  GW_TRACE(Module::User32, "LoadCursorW", "%s", nameForMessage(name).c_str());
  ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  bool stock = id == 32512 || id == 32513 || id == 32514 || id == 32515 || id == 32649;
  if (!instance && IS_INTRESOURCE(name) && stock)
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x20000 + id));
  diag(Module::User32, "LoadCursorW", "only the stock cursors are available (asked for %s)",
       nameForMessage(name).c_str());
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
