// PNG files for the tests: a minimal writer of test images (8-bit RGBA, stored
// deflate blocks) and a reader of what an encoder writes (8-bit RGB or RGBA, not
// interlaced, any filters; inflated by zlib), independent of the layer's libpng.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testpng {

// Computes the running CRC-32 that PNG chunks carry, bit by bit with the reflected polynomial
// 0xEDB88320. A previous result passed as c continues the sum across buffers. The caller applies
// the final inversion, as chunk does with ^ 0xFFFFFFFF.
inline uint32_t crc(const unsigned char *data, size_t size, uint32_t c = 0xFFFFFFFFu) {
  for (size_t i = 0; i < size; ++i) {
    c ^= data[i];
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is folded
    // in only then, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}

// Appends v big-endian, the byte order of every 32-bit field in PNG.
inline void put32(std::vector<unsigned char> *out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<unsigned char>(v >> s));
}

// Writes one chunk: the length of the data alone, then the type and the data, then the CRC. The
// CRC covers the type and the data but not the length.
inline void chunk(std::vector<unsigned char> *file, const char *type,
                  const std::vector<unsigned char> &data) {
  put32(file, static_cast<uint32_t>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  file->insert(file->end(), body.begin(), body.end());
  put32(file, crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// Pixels are 0xAARRGGBB, row 0 at the top. The image is written opaque.
inline bool write(const std::string &path, const std::vector<uint32_t> &pixels, uint32_t width,
                  uint32_t height) {
  std::vector<unsigned char> raw;
  for (uint32_t y = 0; y < height; ++y) {
    // Filter type 0 (none) leads each row, so the reader sees rows of 1 + 4 * width bytes that
    // need no unfiltering.
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * width + x];
      raw.insert(raw.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                             static_cast<unsigned char>(p), 0xFF});
    }
  }
  // zlib stream header for deflate with a 32K window and no preset dictionary; 0x7801 is 30721 =
  // 31 * 991, the multiple of 31 that the header check requires.
  std::vector<unsigned char> z = {0x78, 0x01};
  // Adler-32 of the uncompressed bytes, both sums taken modulo 65521; it follows the deflate data.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes. With 70000 raw bytes the first block carries 65535
  // with a final flag of 0, and the second carries 4465 with the flag 1. The at == 0 test makes an
  // empty image still emit one empty final block, and the break ends the loop after it.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    // Block header byte: bit 0 marks the last block and the type bits 00 mean stored. LEN and its
    // ones' complement NLEN follow, little-endian.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    if (raw.empty()) break;
  }
  // Adler-32 is stored big-endian, with b (the sum of sums) in the high half.
  put32(&z, (b << 16) | a);
  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  put32(&header, width);
  put32(&header, height);
  // Bit depth 8 and colour type 6 (RGBA), then the compression, filter and interlace methods, all
  // 0.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk(&file, "IHDR", header);
  chunk(&file, "IDAT", z);
  chunk(&file, "IEND", {});
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // A short write and a failed close both give false; the file may then be left partly written.
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

struct Decoded {
  uint32_t width = 0, height = 0;
  bool alpha = false;            // colour type 6 (RGBA) rather than 2 (RGB)
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row 0 at the top; alpha 0xFF without an alpha channel
  std::string error;             // empty when the file was read
};

// Reads a big-endian 32-bit value.
inline uint32_t get32(const unsigned char *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Returns the whole file, or an empty vector when it cannot be opened. read reports an empty file
// as not a PNG, and callers can use the empty result to check that no file exists.
inline std::vector<unsigned char> fileBytes(const std::string &path) {
  std::vector<unsigned char> bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
    bytes.insert(bytes.end(), block, block + n);
  std::fclose(f);
  return bytes;
}

// Paeth predictor: picks whichever of left (a), above (b) and upper-left (c) is nearest to p = a +
// b - c, with ties going to a, then b. For a = 10, b = 20, c = 15: p = 15, the distances are 5, 5
// and 0, so c is chosen.
inline int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the per-row filters in place (rows of 1 + stride bytes, the filter type first).
inline bool unfilter(std::vector<unsigned char> *raw, uint32_t stride, uint32_t height, uint32_t bpp) {
  for (uint32_t y = 0; y < height; ++y) {
    unsigned char *row = &(*raw)[size_t(y) * (stride + 1)];
    // The previous row's pixel bytes are already unfiltered, since rows are processed top down.
    // The first row has none, and every byte above it counts as 0.
    const unsigned char *up = y ? row - (stride + 1) + 1 : nullptr;
    const int type = row[0];
    unsigned char *px = row + 1;
    for (uint32_t i = 0; i < stride; ++i) {
      // a, b and c are the same byte of the pixel to the left, the pixel above and the pixel
      // above-left, each 0 outside the image. With bpp 3, byte 5 takes byte 2 of the same row as
      // a.
      const int a = i >= bpp ? px[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
      switch (type) {
        case 0: break;
        case 1: px[i] = static_cast<unsigned char>(px[i] + a); break;
        case 2: px[i] = static_cast<unsigned char>(px[i] + b); break;
        // The sum is taken in int, so the average of 200 and 100 is 150 rather than a wrapped
        // value.
        case 3: px[i] = static_cast<unsigned char>(px[i] + (a + b) / 2); break;
        case 4: px[i] = static_cast<unsigned char>(px[i] + paeth(a, b, c)); break;
        // An unknown filter type makes read report the whole image as damaged.
        default: return false;
      }
    }
  }
  return true;
}

inline Decoded read(const std::string &path) {
  Decoded out;
  const std::vector<unsigned char> file = fileBytes(path);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
    out.error = "not a PNG file";
    return out;
  }
  std::vector<unsigned char> z;
  int depth = 0, colour = -1, interlace = 0;
  // Each chunk has 12 bytes around its data: the length, the type and a CRC, which is not checked.
  // A chunk that runs past the end of the file ends the scan.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = get32(&file[at]);
    if (at + 12 + length > file.size()) break;
    const std::string type(reinterpret_cast<const char *>(&file[at + 4]), 4);
    const unsigned char *data = &file[at + 8];
    // Only the first 13 bytes of IHDR are used, and a later IHDR overwrites an earlier one.
    if (type == "IHDR" && length >= 13) {
      out.width = get32(data);
      out.height = get32(data + 4);
      depth = data[8];
      colour = data[9];
      interlace = data[12];
    } else if (type == "IDAT") {
      // IDAT contents are concatenated because one zlib stream may be split across several IDAT
      // chunks.
      z.insert(z.end(), data, data + length);
    }
    at += 12 + length;
  }
  // Also rejects a file with no IHDR, whose depth stays 0 and colour type -1.
  if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
    out.error = "not 8-bit non-interlaced RGB or RGBA (depth " + std::to_string(depth) + ", colour type " +
                std::to_string(colour) + ", interlace " + std::to_string(interlace) + ")";
    return out;
  }
  out.alpha = colour == 6;
  // Each row is 1 filter byte plus width * bpp bytes: width 3 in RGBA gives a stride of 12 and
  // rows of 13 bytes.
  const uint32_t bpp = out.alpha ? 4 : 3, stride = out.width * bpp;
  std::vector<unsigned char> raw(size_t(stride + 1) * out.height);
  uLongf size = uLongf(raw.size());
  // uncompress must yield exactly the expected number of bytes. A stream that inflates to less
  // leaves size smaller and is refused, and one that inflates to more fails with an error code.
  if (uncompress(raw.data(), &size, z.data(), uLong(z.size())) != Z_OK || size != raw.size() ||
      !unfilter(&raw, stride, out.height, bpp)) {
    out.error = "damaged image data";
    return out;
  }
  out.pixels.resize(size_t(out.width) * out.height);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      // The + 1 skips the row's filter byte.
      const unsigned char *p = &raw[size_t(y) * (stride + 1) + 1 + x * bpp];
      out.pixels[size_t(y) * out.width + x] =
          uint32_t(out.alpha ? p[3] : 0xFF) << 24 | p[0] << 16 | p[1] << 8 | p[2];
    }
  return out;
}

}  // namespace testpng
