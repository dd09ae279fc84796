// What the D3DX 9 files of the layer share among themselves.
#pragma once

#include <d3dx9.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "../kernel32/layer_support.h"

namespace glintwork {

// A new ID3DXBuffer holding a copy of the bytes (zeroed when data is null); null when
// memory runs out.
ID3DXBuffer *newBuffer(const void *data, size_t bytes);

// The program writes Windows paths; on this host '\' separates directories too.
inline std::string hostPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace glintwork
