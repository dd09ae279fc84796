// The layer's one diagnostics channel, shared by every DLL it stands in for
// (kernel32, user32, comctl32, shell32, d3d9, d3dx9): one-line messages on standard error
// prefixed by the module, messages said once per process, and the opt-in call
// trace with a channel per module. GLINTWORK_TRACE unset, "" or "0" keeps the
// trace off; a comma list that names modules ("d3d9,user32") opens those
// channels; any other value ("1") opens them all.
#include "layer_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace glintwork {

namespace {

const Module traceModules[] = {Module::Kernel32, Module::User32, Module::Comctl32,
                               Module::Shell32,  Module::D3D9,   Module::D3DX9};

std::mutex &outputLock() {
  static std::mutex lock;
  return lock;
}

std::string head(const char *prefix, Module module, const char *function) {
  std::string out = std::string(prefix) + moduleName(module);
  if (function) out += std::string(": ") + function;
  return out;
}

__attribute__((format(printf, 4, 0))) std::string line(const char *prefix, Module module,
                                                       const char *function, const char *format,
                                                       va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return head(prefix, module, function) + ": " + text;
}

void write(const std::string &text) {
  std::lock_guard<std::mutex> guard(outputLock());
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// The entries of a comma list, without blanks.
std::set<std::string> entries(const char *list) {
  std::set<std::string> out;
  std::string item;
  for (const char *p = list;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!item.empty()) out.insert(item);
      item.clear();
      if (*p == '\0') break;
    } else if (*p != ' ') {
      item += *p;
    }
  }
  return out;
}

bool knownModule(const std::string &name) {
  for (Module module : traceModules)
    if (name == moduleName(module)) return true;
  return false;
}

// The channels GLINTWORK_TRACE opens, read once. A list that names some modules
// and also something else says once what it did not recognise.
const std::set<Module> &openChannels() {
  static const std::set<Module> open = [] {
    std::set<Module> result;
    const char *value = std::getenv("GLINTWORK_TRACE");
    if (!value || !*value || std::strcmp(value, "0") == 0) return result;
    std::set<std::string> named = entries(value), unknown;
    for (Module module : traceModules)
      if (named.count(moduleName(module))) result.insert(module);
    for (const std::string &name : named)
      if (!knownModule(name)) unknown.insert(name);
    if (result.empty()) {
      for (Module module : traceModules) result.insert(module);
      return result;
    }
    for (const std::string &name : unknown)
      write("glintwork: GLINTWORK_TRACE: no module \"" + name +
            "\" (kernel32, user32, comctl32, shell32, d3d9, d3dx9); its calls are not traced");
    return result;
  }();
  return open;
}

}  // namespace

const char *moduleName(Module module) {
  switch (module) {
    case Module::Kernel32: return "kernel32";
    case Module::User32: return "user32";
    case Module::Comctl32: return "comctl32";
    case Module::Shell32: return "shell32";
    case Module::D3D9: return "d3d9";
    case Module::D3DX9: return "d3dx9";
  }
  return "?";
}

bool traceSelects(const char *setting, Module module) {
  if (!setting || !*setting || std::strcmp(setting, "0") == 0) return false;
  std::set<std::string> named = entries(setting);
  bool namesModules = false;
  for (const std::string &name : named) namesModules = namesModules || knownModule(name);
  return !namesModules || named.count(moduleName(module)) != 0;
}

void diagV(Module module, const char *function, const char *format, va_list args) {
  write(line("", module, function, format, args));
}

void diagOnceV(Module module, const char *function, const char *format, va_list args) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::string text = line("", module, function, format, args);
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(text).second) return;
  }
  write(text);
}

void traceV(Module module, const char *function, const char *format, va_list args) {
  write(line("trace: ", module, function, format, args));
}

void diag(Module module, const char *function, const char *format, ...) {
  va_list args;
  va_start(args, format);
  diagV(module, function, format, args);
  va_end(args);
}

void diagOnce(Module module, const char *function, const char *format, ...) {
  va_list args;
  va_start(args, format);
  diagOnceV(module, function, format, args);
  va_end(args);
}

bool traceOn(Module module) { return openChannels().count(module) != 0; }

void trace(Module module, const char *function, const char *format, ...) {
  va_list args;
  va_start(args, format);
  traceV(module, function, format, args);
  va_end(args);
}

void trace(Module module, const char *function) { write(head("trace: ", module, function)); }

}  // namespace glintwork
