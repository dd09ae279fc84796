// Diagnostics and the call trace of the Direct3D 9 and D3DX 9 parts (see diag.h),
// written through the layer's one diagnostics channel (kernel32/layer_support.h).
#include "diag.h"

#include "../kernel32/layer_support.h"

namespace glintwork {
namespace {

const char *prefix(Module module) { return module == Module::D3D9 ? "d3d9" : "d3dx9"; }

}  // namespace

void report(Module module, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  diagV(prefix(module), nullptr, fmt, args);
  va_end(args);
}

void reportOnce(Module module, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  diagOnceV(prefix(module), nullptr, fmt, args);
  va_end(args);
}

bool tracing(Module module) { return traceOn(prefix(module)); }

void trace(Module module, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  traceV(prefix(module), nullptr, fmt, args);
  va_end(args);
}

}  // namespace glintwork
