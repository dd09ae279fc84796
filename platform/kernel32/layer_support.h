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

// The DLLs of the layer, each a channel of the diagnostics.
enum class Module { Kernel32, User32, Comctl32, Shell32, D3D9, D3DX9 };
// "kernel32", "user32", "comctl32", "shell32", "d3d9", "d3dx9".
const char *moduleName(Module module);

// Every DLL of the layer speaks through these, the function named the same way
// everywhere: as the program calls it ("CreateWindowExW", "Present",
// "IDirect3DVertexBuffer9::Lock"), or for an internal part its own name ("trackbar").
//
// One line on standard error, prefixed by the module: "user32: CreateWindowExW: ...".
// A null function leaves that part out ("d3d9: ...").
void diag(Module module, const char *function, const char *format, ...) __attribute__((format(printf, 3, 4)));
// The same, but each distinct line only the first time it is produced: another
// message of the same function is still said.
void diagOnce(Module module, const char *function, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void diagV(Module module, const char *function, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
void diagOnceV(Module module, const char *function, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// The opt-in call trace, one channel per module, read from GLINTWORK_TRACE once:
// unset, "" or "0" opens none; a comma list naming modules opens those; any other
// value ("1") opens all. Every call is traced, except the idle polls a frame loop
// makes without pause (a PeekMessageW that finds nothing, QueryPerformanceCounter,
// GetTickCount). Calls go through GW_TRACE, which formats nothing when the channel
// is closed.
bool traceOn(Module module);
// Whether a GLINTWORK_TRACE value opens the channel of `module`.
bool traceSelects(const char *setting, Module module);
// "trace: user32: CreateWindowExW: <text>" on standard error.
void trace(Module module, const char *function, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// "trace: d3d9: BeginScene", for a call with nothing more to say.
void trace(Module module, const char *function);
void traceV(Module module, const char *function, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

std::string narrow(const std::wstring &text);
std::string narrow(LPCWSTR text);
std::wstring widen(const std::string &utf8);
// UTF-16 code units (resource strings) to a wchar_t string.
std::wstring fromUtf16(const WORD *units, size_t count);
// A class or resource name for messages: the string, or "#123" for an ordinal.
std::string nameForMessage(LPCWSTR name);
bool equalsNoCase(const std::wstring &a, const std::wstring &b);

// The module handle of the program (GetModuleHandleW(NULL)).
HMODULE programModule();

}  // namespace glintwork

// GW_TRACE(Module::User32, "CreateWindowExW", "class %s", name): the trace line of a
// call, its arguments evaluated only when the module's channel is open.
#define GW_TRACE(module, ...)                                                  \
  do {                                                                         \
    if (::glintwork::traceOn(module)) ::glintwork::trace(module, __VA_ARGS__); \
  } while (0)

// Called by the code that glintwork_add_resources() generates: hands the layer the
// bytes of a compiled .res file embedded in the program. Returns nonzero when the
// bytes parse as a resource file.
extern "C" int glintworkRegisterResources(const unsigned char *bytes, size_t size);
