// The layer's one diagnostics channel, shared by every DLL it stands in for
// (kernel32, user32, comctl32, d3d9, d3dx9): one-line messages on standard error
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

const char *const traceModules[] = {"kernel32", "user32", "comctl32", "d3d9", "d3dx9"};

std::mutex &outputLock() {
  static std::mutex lock;
  return lock;
}

__attribute__((format(printf, 4, 0))) std::string line(const char *prefix, const char *module,
                                                       const char *function, const char *format,
                                                       va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  std::string out = std::string(prefix) + module + ": ";
  if (function) out += std::string(function) + ": ";
  return out + text;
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
  for (const char *module : traceModules)
    if (name == module) return true;
  return false;
}

// The channels GLINTWORK_TRACE opens, read once. A list that names some modules
// and also something else says once what it did not recognise.
const std::set<std::string> &openChannels() {
  static const std::set<std::string> open = [] {
    std::set<std::string> result;
    const char *value = std::getenv("GLINTWORK_TRACE");
    if (!value || !*value || std::strcmp(value, "0") == 0) return result;
    std::set<std::string> named = entries(value), unknown;
    for (const std::string &name : named) (knownModule(name) ? result : unknown).insert(name);
    if (result.empty()) {
      for (const char *module : traceModules) result.insert(module);
      return result;
    }
    for (const std::string &name : unknown)
      write("glintwork: GLINTWORK_TRACE: no module \"" + name +
            "\" (kernel32, user32, comctl32, d3d9, d3dx9); its calls are not traced");
    return result;
  }();
  return open;
}

}  // namespace

bool traceSelects(const char *setting, const char *module) {
  if (!setting || !*setting || std::strcmp(setting, "0") == 0) return false;
  std::set<std::string> named = entries(setting);
  bool namesModules = false;
  for (const std::string &name : named) namesModules = namesModules || knownModule(name);
  return !namesModules || named.count(module) != 0;
}

void diagV(const char *module, const char *function, const char *format, va_list args) {
  write(line("", module, function, format, args));
}

void diagOnceV(const char *module, const char *function, const char *format, va_list args) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::string text = line("", module, function, format, args);
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(text).second) return;
  }
  write(text);
}

void traceV(const char *module, const char *function, const char *format, va_list args) {
  write(line("trace: ", module, function, format, args));
}

void diag(const char *module, const char *function, const char *format, ...) {
  va_list args;
  va_start(args, format);
  diagV(module, function, format, args);
  va_end(args);
}

void diagOnce(const char *module, const char *function, const char *format, ...) {
  va_list args;
  va_start(args, format);
  diagOnceV(module, function, format, args);
  va_end(args);
}

bool traceOn(const char *module) { return openChannels().count(module) != 0; }

void trace(const char *module, const char *function, const char *format, ...) {
  va_list args;
  va_start(args, format);
  traceV(module, function, format, args);
  va_end(args);
}

}  // namespace glintwork
