// Helpers every DLL of the layer shares: the one diagnostics channel (one-line
// messages on standard error, messages said once, the opt-in call trace with a
// channel per module), UTF-16/UTF-8 conversion, and the resource store that
// GetModuleHandleW's module and FindResourceW read.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <string>

namespace glintwork {

// One line on standard error, prefixed by the module: "user32: CreateWindowExW: ...".
// A null function leaves that part out ("d3d9: ...").
void diag(const char *module, const char *function, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same, but each distinct line only the first time it is produced: another
// message of the same function is still said.
void diagOnce(const char *module, const char *function, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void diagV(const char *module, const char *function, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
void diagOnceV(const char *module, const char *function, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// The opt-in call trace, one channel per module ("kernel32", "user32", "comctl32",
// "d3d9", "d3dx9"), read from GLINTWORK_TRACE once: unset, "" or "0" opens none; a
// comma list naming modules opens those; any other value ("1") opens all. Every
// call is traced, except the idle polls a frame loop makes without pause (a
// PeekMessageW that finds nothing, QueryPerformanceCounter, GetTickCount).
bool traceOn(const char *module);
// Whether a GLINTWORK_TRACE value opens the channel of `module`.
bool traceSelects(const char *setting, const char *module);
// "trace: user32: CreateWindowExW: ..." on standard error.
void trace(const char *module, const char *function, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void traceV(const char *module, const char *function, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

std::string narrow(const std::wstring &text);
std::string narrow(LPCWSTR text);
std::wstring widen(const std::string &utf8);
// UTF-16 code units (resource strings) to a wchar_t string.
std::wstring fromUtf16(const WORD *units, size_t count);
// A class or resource name for messages: the string, or "#123" for an ordinal.
std::string nameForMessage(LPCWSTR name);
bool equalsNoCase(const std::wstring &a, const std::wstring &b);

// File names. A Windows path on this host: '\\' and '/' separate directories,
// U+DC00 + b stands for the byte b of a host name that cannot be said otherwise (a
// byte that is not part of UTF-8, or a '\\' inside a name), the rest is UTF-8.
// hostPathOf and windowsPathOf are each other's inverse, so every name the host's
// file system holds has a Windows path.
std::string hostPathOf(const std::wstring &windowsPath);
std::wstring windowsPathOf(const std::string &hostPath);
// The Win32 error for an errno of a file operation.
DWORD win32ErrorOf(int error);
// The process's arguments (main's), for GetCommandLineW.
void setProgramArguments(int argc, char **argv);

// The module handle of the program (GetModuleHandleW(NULL)).
HMODULE programModule();

}  // namespace glintwork

#define GLINTWORK_TRACE(module, ...)                                                     \
  do {                                                                                   \
    if (::glintwork::traceOn(module)) ::glintwork::trace(module, __func__, __VA_ARGS__); \
  } while (0)

// Called by the code that glintwork_add_resources() generates: hands the layer the
// bytes of a compiled .res file embedded in the program. Returns nonzero when the
// bytes parse as a resource file.
extern "C" int glintworkRegisterResources(const unsigned char *bytes, size_t size);
