// A reader of the BMP files the tests write through D3DX: a BITMAPFILEHEADER and a
// BITMAPINFOHEADER or one of its longer versions, 24 or 32 bits per pixel, BI_RGB
// or BI_BITFIELDS, rows bottom-up (positive height) or top-down (negative).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png.h"

namespace testbmp {

struct Decoded {
  uint32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0, headerSize = 0, compression = 0;
  bool topDown = false;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row 0 at the top (the fourth byte is not read)
  std::string error;
};

inline uint32_t get16(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t get32(const unsigned char *p) { return get16(p) | get16(p + 2) << 16; }

inline Decoded read(const std::string &path) {
  Decoded out;
  const std::vector<unsigned char> file = testpng::fileBytes(path);
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
    out.error = "not a BMP file";
    return out;
  }
  const uint32_t offset = get32(&file[10]);
  out.headerSize = get32(&file[14]);
  const int32_t height = int32_t(get32(&file[22]));
  out.width = get32(&file[18]);
  out.topDown = height < 0;
  out.height = uint32_t(height < 0 ? -height : height);
  out.bitsPerPixel = get16(&file[28]);
  out.compression = get32(&file[30]);
  if ((out.bitsPerPixel != 24 && out.bitsPerPixel != 32) || (out.compression != 0 && out.compression != 3)) {
    out.error =
        std::to_string(out.bitsPerPixel) + " bits per pixel, compression " + std::to_string(out.compression);
    return out;
  }
  const uint32_t bytes = out.bitsPerPixel / 8, rowBytes = (out.width * bytes + 3) & ~3u;
  if (offset + uint64_t(rowBytes) * out.height > file.size()) {
    out.error = "pixels past the end of the file";
    return out;
  }
  out.pixels.resize(size_t(out.width) * out.height);
  for (uint32_t y = 0; y < out.height; ++y) {
    const unsigned char *row = &file[offset + size_t(out.topDown ? y : out.height - 1 - y) * rowBytes];
    for (uint32_t x = 0; x < out.width; ++x) {
      const unsigned char *p = row + x * bytes;
      out.pixels[size_t(y) * out.width + x] = uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
    }
  }
  return out;
}

}  // namespace testbmp
