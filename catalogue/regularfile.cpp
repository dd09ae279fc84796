// Regular files only. The kind of a file is asked before it is read: a directory
// by its attributes, a device or a pipe by the type of the opened handle (opening
// one does not wait for a writer). The handle then becomes the C runtime's stream
// that the PLY reader reads, so the file checked is the file read.
#include "regularfile.h"

#include <fcntl.h>
#include <io.h>

FILE *openRegularFile(const wchar_t *path, std::string *reason) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = "the file is not a regular file: it is a directory";
    return nullptr;
  }
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = "the file cannot be opened";
    return nullptr;
  }
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    CloseHandle(file);
    *reason = type == FILE_TYPE_CHAR   ? "the file is not a regular file: it is a device"
              : type == FILE_TYPE_PIPE ? "the file is not a regular file: it is a pipe"
                                       : "the file is not a regular file";
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    *reason = "the file cannot be opened";
    return nullptr;
  }
  // From here the descriptor owns the handle.
  FILE *stream = _fdopen(descriptor, "rb");
  if (stream == nullptr) {
    _close(descriptor);
    *reason = "the file cannot be opened";
  }
  return stream;
}
