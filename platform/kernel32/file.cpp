// KERNEL32's files, as far as the program reads them: CreateFileW for an existing
// file (GENERIC_READ, OPEN_EXISTING), GetFileType, GetFileAttributesW,
// GetFileAttributesExW (attributes, times and size by name, read with statx; the
// creation time is the birth time where the file system keeps one, else the last
// write time) and CloseHandle; GetCommandLineW; GetProcessHeap and HeapCompact (the heap the C
// runtime's malloc uses, given back to the system); and the C runtime's bridge from such a handle to a
// descriptor (_open_osfhandle, _close, _fdopen, declared in <io.h>), which the C runtime
// builds on these handles.
//
// What the kinds of file give, as Windows' file system layer gives them for a
// host's files (checked under Wine): a regular file opens as FILE_TYPE_DISK; a
// directory has FILE_ATTRIBUTE_DIRECTORY and does not open without
// FILE_FLAG_BACKUP_SEMANTICS (ERROR_ACCESS_DENIED); a character device opens as
// FILE_TYPE_CHAR and a FIFO or socket as FILE_TYPE_PIPE, and neither has
// attributes (ERROR_INVALID_PARAMETER). Opening never waits: a FIFO with no
// writer opens at once.
//
// Names: a Windows path maps to a host path one to one, so that every name the
// host's file system holds can be named (see hostPathOf); GetCommandLineW gives
// the program's arguments so mapped. Left out: writing,
// creating and every other disposition (ERROR_NOT_SUPPORTED), security
// attributes, templates, overlapped I/O, ReadFile (the program reads through the
// C runtime), drive letters and UNC names.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#include "layer_support.h"

namespace glintwork {

// A Windows path on this host: '\' and '/' separate directories; U+DC00 + b stands
// for the byte b of a host name that cannot be said otherwise (a byte of a name
// that is not UTF-8, or a '\' inside a name); everything else is UTF-8.
std::string hostPathOf(const std::wstring &path) {
  std::string host;
  for (wchar_t wc : path) {
    const auto c = static_cast<uint32_t>(wc);
    if (c == L'\\' || c == L'/') {
      host += '/';
    } else if (c >= 0xDC00 && c <= 0xDCFF) {
      host += static_cast<char>(c & 0xFF);
    } else {
      host += narrow(std::wstring(1, wc));
    }
  }
  return host;
}

// The Windows path that names a host path: the inverse of hostPathOf ('/' stays,
// a separator on Windows too).
std::wstring windowsPathOf(const std::string &host) {
  std::wstring path;
  const auto *bytes = reinterpret_cast<const unsigned char *>(host.data());
  const size_t count = host.size();
  size_t i = 0;
  while (i < count) {
    const unsigned c = bytes[i];
    if (c == '\\') {
      path += static_cast<wchar_t>(0xDC00 + c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      path += static_cast<wchar_t>(c);
      ++i;
      continue;
    }
    // One well-formed UTF-8 sequence, or the escape of its first byte.
    size_t extra = 0;
    uint32_t cp = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F, extra = 1, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F, extra = 2, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07, extra = 3, least = 0x10000;
    }
    size_t k = 1;
    for (; extra > 0 && k <= extra && i + k < count && (bytes[i + k] & 0xC0) == 0x80; ++k)
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    if (extra == 0 || k <= extra || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      path += static_cast<wchar_t>(0xDC00 + c);
      ++i;
      continue;
    }
    path += static_cast<wchar_t>(cp);
    i += k;
  }
  return path;
}

DWORD win32ErrorOf(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

namespace {

// ENOENT is ERROR_PATH_NOT_FOUND when a directory on the way is missing.
DWORD missingError(const std::string &host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat info {};
  return stat(host.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                  : ERROR_PATH_NOT_FOUND;
}

DWORD openError(int error, const std::string &host) {
  return error == ENOENT ? missingError(host) : win32ErrorOf(error);
}

// A regular file or a folder, as Windows' file system describes it.
DWORD attributesOf(mode_t mode) {
  DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// 100 ns units from 1 January 1601 to 1 January 1970.
constexpr unsigned long long kUnixEpochInFileTime = 116444736000000000ULL;

FILETIME fileTimeOf(long long seconds, long long nanoseconds) {
  const unsigned long long units = kUnixEpochInFileTime +
                                   static_cast<unsigned long long>(seconds) * 10000000ULL +
                                   static_cast<unsigned long long>(nanoseconds) / 100ULL;
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFULL), static_cast<DWORD>(units >> 32)};
}

// What GetFileAttributesExW reads of a file by name.
struct HostStatus {
  mode_t mode = 0;
  unsigned long long size = 0;
  FILETIME written{}, accessed{}, created{};
};

// False with errno set when the name does not stat. glibc has statx, which gives
// the birth time where the file system keeps one; other C libraries (the
// browser's) have stat only, and the creation time is then the last write time.
bool hostStatus(const std::string &host, HostStatus &out) {
#ifdef __GLIBC__
  struct statx status {};
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) return false;
  out.mode = status.stx_mode;
  out.size = status.stx_size;
  out.written = fileTimeOf(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
  out.accessed = fileTimeOf(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
  out.created = (status.stx_mask & STATX_BTIME)
                    ? fileTimeOf(status.stx_btime.tv_sec, status.stx_btime.tv_nsec)
                    : out.written;
#else
  struct stat status {};
  if (stat(host.c_str(), &status) != 0) return false;
  out.mode = status.st_mode;
  out.size = static_cast<unsigned long long>(status.st_size);
  out.written = fileTimeOf(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
  out.accessed = fileTimeOf(status.st_atim.tv_sec, status.st_atim.tv_nsec);
  out.created = out.written;
#endif
  return true;
}

// Open file handles: the handle is the descriptor + 1 scaled, never null nor
// INVALID_HANDLE_VALUE.
std::mutex handlesLock;
std::map<HANDLE, int> &openFiles() {
  static std::map<HANDLE, int> files;
  return files;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd + 1) * 4); }

// The descriptor of an open file handle; -1 (ERROR_INVALID_HANDLE) for any other.
int descriptorOf(HANDLE file, const char *function) {
  {
    std::lock_guard<std::mutex> hold(handlesLock);
    auto found = openFiles().find(file);
    if (found != openFiles().end()) return found->second;
  }
  diag(Module::Kernel32, function, "invalid file handle %p", file);
  SetLastError(ERROR_INVALID_HANDLE);
  return -1;
}

}  // namespace
}  // namespace glintwork

using namespace glintwork;

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile) {
  GW_TRACE(Module::Kernel32, "CreateFileW", "%s access 0x%x disposition %u", narrow(fileName).c_str(),
           static_cast<unsigned>(desiredAccess), static_cast<unsigned>(creationDisposition));
  (void)shareMode;
  (void)security;
  if (fileName == nullptr || *fileName == L'\0') {
    SetLastError(fileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (creationDisposition != OPEN_EXISTING || (desiredAccess & ~static_cast<DWORD>(GENERIC_READ)) != 0 ||
      templateFile != nullptr) {
    diagOnce(Module::Kernel32, "CreateFileW", "only reading an existing file is supported");
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  const std::string host = hostPathOf(fileName);
  // O_NONBLOCK: a FIFO with no writer opens at once instead of waiting for one; it
  // is cleared again below, so reads wait as Windows' reads do.
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    SetLastError(openError(errno, host));
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 ||
      (S_ISDIR(info.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::lock_guard<std::mutex> hold(handlesLock);
  openFiles()[handleOf(fd)] = fd;
  SetLastError(ERROR_SUCCESS);
  return handleOf(fd);
}

DWORD WINAPI GetFileType(HANDLE file) {
  GW_TRACE(Module::Kernel32, "GetFileType", "%p", file);
  const int fd = descriptorOf(file, "GetFileType");
  if (fd < 0) return FILE_TYPE_UNKNOWN;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    SetLastError(win32ErrorOf(errno));
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
  GW_TRACE(Module::Kernel32, "GetFileAttributesW", "%s", narrow(fileName).c_str());
  if (fileName == nullptr || *fileName == L'\0') {
    SetLastError(fileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  const std::string host = hostPathOf(fileName);
  if (stat(host.c_str(), &info) != 0) {
    SetLastError(openError(errno, host));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    // Devices, FIFOs and sockets are not files with attributes.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  SetLastError(ERROR_SUCCESS);
  return attributesOf(info.st_mode);
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  GW_TRACE(Module::Kernel32, "GetFileAttributesExW", "%s, %d", narrow(fileName).c_str(),
           static_cast<int>(level));
  if (level != GetFileExInfoStandard || information == nullptr || fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*fileName == L'\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string host = hostPathOf(fileName);
  HostStatus status;
  if (!hostStatus(host, status)) {
    SetLastError(openError(errno, host));
    return FALSE;
  }
  if (!S_ISREG(status.mode) && !S_ISDIR(status.mode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto *data = static_cast<WIN32_FILE_ATTRIBUTE_DATA *>(information);
  data->dwFileAttributes = attributesOf(status.mode);
  data->ftLastWriteTime = status.written;
  data->ftLastAccessTime = status.accessed;
  data->ftCreationTime = status.created;
  // Windows reports no size for a folder.
  const unsigned long long size = S_ISDIR(status.mode) ? 0ULL : status.size;
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFULL);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  GW_TRACE(Module::Kernel32, "CloseHandle", "%p", object);
  int fd = -1;
  {
    std::lock_guard<std::mutex> hold(handlesLock);
    auto found = openFiles().find(object);
    if (found != openFiles().end()) {
      fd = found->second;
      openFiles().erase(found);
    }
  }
  if (fd < 0) {
    diag(Module::Kernel32, "CloseHandle", "invalid handle %p", object);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(fd);
  return TRUE;
}

// The descriptor now owns the handle's file: closing the descriptor (or a stream
// made on it) closes the handle, which must not be closed again.
int __cdecl _open_osfhandle(intptr_t osHandle, int flags) {
  GW_TRACE(Module::Kernel32, "_open_osfhandle", "%p flags 0x%x", reinterpret_cast<HANDLE>(osHandle),
           static_cast<unsigned>(flags));
  std::lock_guard<std::mutex> hold(handlesLock);
  auto found = openFiles().find(reinterpret_cast<HANDLE>(osHandle));
  if (found == openFiles().end()) {
    errno = EBADF;
    return -1;
  }
  const int fd = found->second;
  openFiles().erase(found);
  return fd;
}

int __cdecl _close(int fd) { return close(fd); }

FILE *__cdecl _fdopen(int fd, const char *mode) { return fdopen(fd, mode); }

// The process heap is the C runtime's malloc heap here too. Compacting it gives
// every free page back to the system (memory a refused file took, for instance);
// the result is the largest block it could now give, which this heap does not
// know: 1 when it compacted.
HANDLE WINAPI GetProcessHeap(void) {
  static char heapTag;
  return &heapTag;
}

SIZE_T WINAPI HeapCompact(HANDLE heap, DWORD flags) {
  GW_TRACE(Module::Kernel32, "HeapCompact", "%p flags 0x%x", heap, static_cast<unsigned>(flags));
  if (heap != GetProcessHeap()) {
    diag(Module::Kernel32, "HeapCompact", "only the process heap is supported");
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
#ifdef __GLIBC__
  malloc_trim(0);  // the browser's allocator keeps its heap; it has nothing to give back
#endif
  SetLastError(ERROR_SUCCESS);
  return 1;
}

}  // extern "C"

namespace glintwork {
namespace {

std::wstring &commandLine() {
  static std::wstring line;
  return line;
}

// One argument as Windows' C runtime splits it again: in quotes when it holds a
// blank, a tab or a quote, or is empty; its quotes escaped and the backslashes
// before a quote (or the closing one) doubled.
std::wstring quotedArgument(const std::wstring &arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L'"';
}

}  // namespace

void setProgramArguments(int argc, char **argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += L' ';
    // The program's name is quoted whole when it has a blank, as Windows starts it.
    const std::wstring arg = windowsPathOf(argv[i]);
    line +=
        i == 0 && arg.find_first_of(L" \t") != std::wstring::npos ? L"\"" + arg + L"\"" : quotedArgument(arg);
  }
  commandLine() = line;
}

}  // namespace glintwork

extern "C" LPWSTR WINAPI GetCommandLineW(void) {
  GW_TRACE(Module::Kernel32, "GetCommandLineW", "%s", narrow(commandLine()).c_str());
  return &commandLine()[0];
}
