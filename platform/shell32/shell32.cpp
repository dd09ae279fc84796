// SHELL32 for the layer: a window accepts dropped files through DragAcceptFiles,
// which sets or clears its WS_EX_ACCEPTFILES style as on Windows; user32 then
// posts it WM_DROPFILES for each drop, and DragQueryFileW and DragFinish read and
// free the HDROP. Left out: DragQueryPoint, the ANSI DragQueryFileA and the rest
// of the shell.
#include <shellapi.h>

#include "drop_files.h"
#include "../kernel32/layer_support.h"

#include <cstring>

using namespace glintwork;

namespace {

const DropFilesHeader *checkDrop(HDROP drop, const char *function) {
  if (isDropBlock(drop)) return reinterpret_cast<const DropFilesHeader *>(drop);
  diag(Module::Shell32, function, "invalid drop handle %p", static_cast<void *>(drop));
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // namespace

extern "C" {

void WINAPI DragAcceptFiles(HWND window, BOOL accept) {
  GW_TRACE(Module::Shell32, "DragAcceptFiles", "%p %s", static_cast<void *>(window),
           accept ? "TRUE" : "FALSE");
  if (!IsWindow(window)) return;
  LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  style = accept ? (style | WS_EX_ACCEPTFILES) : (style & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
  SetWindowLongPtrW(window, GWL_EXSTYLE, style);
}

// 0xFFFFFFFF: the number of names. Else, for name `file`: with no buffer its length
// in characters; with one, as much of it as fits with its null, and the
// characters copied. 0 for a name that does not exist.
UINT WINAPI DragQueryFileW(HDROP drop, UINT file, LPWSTR name, UINT nameCount) {
  GW_TRACE(Module::Shell32, "DragQueryFileW", "%p %u", static_cast<void *>(drop), file);
  const DropFilesHeader *header = checkDrop(drop, "DragQueryFileW");
  if (header == nullptr) return 0;
  const auto *next =
      reinterpret_cast<const WCHAR *>(reinterpret_cast<const unsigned char *>(header) + header->pFiles);
  UINT index = 0;
  for (; *next != L'\0'; next += std::wcslen(next) + 1, ++index) {
    if (index != file) continue;
    const UINT length = static_cast<UINT>(std::wcslen(next));
    if (name == nullptr) return length;
    if (nameCount == 0) return 0;
    const UINT copied = length < nameCount - 1 ? length : nameCount - 1;
    std::memcpy(name, next, copied * sizeof(WCHAR));
    name[copied] = L'\0';
    return copied;
  }
  return file == 0xFFFFFFFFu ? index : 0;
}

void WINAPI DragFinish(HDROP drop) {
  GW_TRACE(Module::Shell32, "DragFinish", "%p", static_cast<void *>(drop));
  if (checkDrop(drop, "DragFinish") != nullptr) freeDropBlock(drop);
}

}  // extern "C"
