// Watching the shader sources by their last-write times and sizes, polled between
// frames: no thread, no handle to wait on, and a rename over a file is seen as a
// new time like any other write.
#include "shaderwatch.h"

#include <cstdio>
#include <string>

#include "caption.h"
#include "render/renderer.h"

namespace {

SourceStamp stampOf(const wchar_t *path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    return SourceStamp{false, {0, 0}, 0, 0};
  }
  return SourceStamp{true, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow};
}

bool sameStamp(const SourceStamp &a, const SourceStamp &b) {
  return a.present == b.present && a.lastWrite.dwLowDateTime == b.lastWrite.dwLowDateTime &&
         a.lastWrite.dwHighDateTime == b.lastWrite.dwHighDateTime && a.sizeHigh == b.sizeHigh &&
         a.sizeLow == b.sizeLow;
}

// Reads both sources; true when either differs from what was read before.
bool readSources(ShaderWatch &watch) {
  const wchar_t *const paths[2] = {vertexProgramPath, pixelProgramPath};
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    const SourceStamp now = stampOf(paths[i]);
    if (!sameStamp(now, watch.sources[i])) {
      watch.sources[i] = now;
      changed = true;
    }
  }
  return changed;
}

void rebuild(HWND window, Renderer &renderer) {
  std::string messages;
  if (reloadShaders(renderer, messages)) {
    captionShaderStatus(window, L"");
    return;
  }
  std::fprintf(stderr, "Shaders not rebuilt:\n%s", messages.c_str());
  std::fflush(stderr);
  captionShaderStatus(window, shaderStatus(messages));
}

}  // namespace

ShaderWatch makeShaderWatch(int64_t frequency, int64_t now) {
  ShaderWatch watch = {};
  watch.checkInterval = frequency / 10;
  watch.settleTime = frequency * 3 / 10;
  watch.nextCheck = now + watch.checkInterval;
  readSources(watch);
  return watch;
}

bool checkShaderSources(HWND window, Renderer &renderer, ShaderWatch &watch, int64_t now) {
  watch.nextCheck = now + watch.checkInterval;
  if (readSources(watch)) {
    watch.changed = true;
    watch.changedAt = now;
    return false;
  }
  if (!watch.changed || now - watch.changedAt < watch.settleTime) {
    return false;
  }
  watch.changed = false;
  rebuild(window, renderer);
  return true;
}
