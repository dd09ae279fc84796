// Shaders rebuilt when their sources change on disk. Between frames, at most ten
// times a second, the frame loop has the last-write time and size of
// hlsl\blinnphong.vsh and hlsl\blinnphong.psh read (GetFileAttributesExW; a file
// renamed over the old one, or gone, counts as a change too). A change is built
// once the files have stayed as they are for three tenths of a second, so a save
// written in steps, or a save of both files, is built once. The pair is rebuilt as
// F5 rebuilds it (reloadShaders: the illumination carries over). A failed build
// opens no box: the running pair stays, the messages go to standard error and the
// caption shows a short status until the next good build takes it away.
#pragma once

#include <windows.h>

#include <cstdint>

struct Renderer;

// What one source looked like when last read.
struct SourceStamp {
  bool present;
  FILETIME lastWrite;
  DWORD sizeHigh;
  DWORD sizeLow;
};

struct ShaderWatch {
  SourceStamp sources[2];  // the vertex program's, then the pixel program's
  int64_t checkInterval;   // counter counts between two reads
  int64_t settleTime;      // counts the files must stay still before a build
  int64_t nextCheck;       // the count from which the next read is due
  bool changed;            // a change seen and not yet built
  int64_t changedAt;       // the count of the read that last saw a change
};

// A watch that starts from the sources as they are now; `frequency` is the
// performance counter's, `now` its current count.
ShaderWatch makeShaderWatch(int64_t frequency, int64_t now);

// Whether the loop's current count has reached the next read: one comparison, so
// the frame loop pays nothing between reads.
inline bool shaderCheckDue(const ShaderWatch &watch, int64_t now) { return now >= watch.nextCheck; }

// Reads the sources and, once a change has settled, rebuilds the pair for the main
// window `window`. True when it tried a build.
bool checkShaderSources(HWND window, Renderer &renderer, ShaderWatch &watch, int64_t now);
