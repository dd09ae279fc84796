// KERNEL32 files: GetFileAttributesExW, a file's attributes, times and size by
// name, read with statx. Names are the program's Windows paths relative to the
// working folder or absolute host paths; backslashes separate folders. A regular
// file is reported with FILE_ATTRIBUTE_ARCHIVE (and FILE_ATTRIBUTE_READONLY when
// its owner may not write it), a folder with FILE_ATTRIBUTE_DIRECTORY. The
// creation time is the file's birth time where the file system keeps one, else
// its last write time. Left out: drive letters and UNC names, the other attributes
// (hidden, system, reparse points), and every other file function.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "layer_support.h"

namespace {

// 100 ns units from 1 January 1601 to 1 January 1970.
constexpr unsigned long long kUnixEpochInFileTime = 116444736000000000ULL;

FILETIME fileTime(const struct statx_timestamp &t) {
  const unsigned long long units = kUnixEpochInFileTime +
                                   static_cast<unsigned long long>(t.tv_sec) * 10000000ULL +
                                   static_cast<unsigned long long>(t.tv_nsec) / 100ULL;
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFULL), static_cast<DWORD>(units >> 32)};
}

// ENOENT for a name whose folder exists is a missing file; anything else that
// cannot be found is a missing path, as on Windows.
DWORD notFoundError(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  struct stat folder;
  const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  return stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_PATH_NOT_FOUND;
}

}  // namespace

using namespace glintwork;

extern "C" {

BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  GW_TRACE(Module::Kernel32, "GetFileAttributesExW", "%s, %d", narrow(name).c_str(), static_cast<int>(level));
  if (level != GetFileExInfoStandard || information == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = narrow(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct statx status;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
    const int error = errno;
    SetLastError(error == ENOENT    ? notFoundError(path)
                 : error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                 : error == EACCES  ? ERROR_ACCESS_DENIED
                                    : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  auto *data = static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(information);
  const bool folder = S_ISDIR(status.stx_mode);
  data->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(status.stx_mode & S_IWUSR)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  data->ftLastWriteTime = fileTime(status.stx_mtime);
  data->ftLastAccessTime = fileTime(status.stx_atime);
  data->ftCreationTime = (status.stx_mask & STATX_BTIME) ? fileTime(status.stx_btime) : data->ftLastWriteTime;
  // Windows reports no size for a folder.
  const unsigned long long size = folder ? 0ULL : static_cast<unsigned long long>(status.stx_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFULL);
  return TRUE;
}

}  // extern "C"
