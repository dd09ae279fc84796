// D3DXSaveSurfaceToFileW: a surface, or a rectangle of it, written as a PNG (through
// libpng) or a BMP file, top row first as Direct3D numbers rows. The surface is read
// through IDirect3DSurface9 alone: one that cannot be locked (the back buffer) is
// first copied into a system-memory surface with GetRenderTargetData. A8R8G8B8 keeps
// its alpha (an RGBA PNG, a 32-bit BMP); X8R8G8B8 is written as RGB. Left out: the
// other file formats (E_NOTIMPL), and the other surface formats with their palettes.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "../kernel32/layer_support.h"
#include "internal.h"

namespace glintwork {
namespace {

constexpr HRESULT kPathNotFound = (HRESULT)0x80070003L;  // HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)
constexpr HRESULT kAccessDenied = (HRESULT)0x80070005L;  // E_ACCESSDENIED
constexpr HRESULT kDiskFull = (HRESULT)0x80070070L;      // HRESULT_FROM_WIN32(ERROR_DISK_FULL)

// Pixels as A8R8G8B8 lies in memory (B, G, R, A bytes), row 0 at the top, no gaps.
struct Image {
  UINT width = 0, height = 0;
  bool alpha = false;
  std::vector<unsigned char> bgra;
};

const char *formatName(D3DXIMAGE_FILEFORMAT format) {
  static const char *const names[] = {"BMP", "JPG", "TGA", "PNG", "DDS", "PPM", "DIB", "HDR", "PFM"};
  return names[format];
}

// Copies rect of a lockable surface.
HRESULT copyLocked(IDirect3DSurface9 *surface, const RECT &rect, Image *image) {
  D3DLOCKED_RECT locked;
  HRESULT hr = surface->LockRect(&locked, &rect, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  const size_t rowBytes = size_t(image->width) * 4;
  image->bgra.resize(rowBytes * image->height);
  for (UINT y = 0; y < image->height; ++y)
    std::memcpy(&image->bgra[y * rowBytes],
                static_cast<const unsigned char *>(locked.pBits) + size_t(y) * locked.Pitch, rowBytes);
  return surface->UnlockRect();
}

// Copies rect of a render target through a system-memory surface of its size.
HRESULT copyRenderTarget(IDirect3DSurface9 *surface, const D3DSURFACE_DESC &desc, const RECT &rect,
                         Image *image) {
  IDirect3DDevice9 *device = nullptr;
  HRESULT hr = surface->GetDevice(&device);
  if (FAILED(hr)) return hr;
  IDirect3DSurface9 *copy = nullptr;
  hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                           nullptr);
  if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(surface, copy);
  if (SUCCEEDED(hr)) hr = copyLocked(copy, rect, image);
  if (copy) copy->Release();
  device->Release();
  return hr;
}

HRESULT readSurface(IDirect3DSurface9 *surface, const RECT *pRect, Image *image) {
  D3DSURFACE_DESC desc;
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) {
    diagOnce(Module::D3DX9, "D3DXSaveSurfaceToFileW",
             "surface format %d is not supported; A8R8G8B8 and X8R8G8B8 are", desc.Format);
    return E_NOTIMPL;
  }
  RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
  if (pRect) {
    if (pRect->left < 0 || pRect->top < 0 || pRect->right > rect.right || pRect->bottom > rect.bottom ||
        pRect->left >= pRect->right || pRect->top >= pRect->bottom)
      return D3DERR_INVALIDCALL;
    rect = *pRect;
  }
  image->width = UINT(rect.right - rect.left);
  image->height = UINT(rect.bottom - rect.top);
  image->alpha = desc.Format == D3DFMT_A8R8G8B8;
  if (desc.Usage & D3DUSAGE_RENDERTARGET) return copyRenderTarget(surface, desc, rect, image);
  return copyLocked(surface, rect, image);
}

// libpng's simplified writer takes BGRA rows as they are; BGR rows drop the X byte.
bool encodePng(const Image &image, std::vector<unsigned char> *file) {
  std::vector<unsigned char> bgr;
  const void *rows = image.bgra.data();
  if (!image.alpha) {
    bgr.reserve(size_t(image.width) * image.height * 3);
    for (size_t i = 0; i < image.bgra.size(); i += 4)
      bgr.insert(bgr.end(), &image.bgra[i], &image.bgra[i] + 3);
    rows = bgr.data();
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = image.alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&png, nullptr, &bytes, 0, rows, 0, nullptr)) {
    diag(Module::D3DX9, "D3DXSaveSurfaceToFileW", "libpng: %s", png.message);
    return false;
  }
  file->resize(bytes);
  if (png_image_write_to_memory(&png, file->data(), &bytes, 0, rows, 0, nullptr)) {
    file->resize(bytes);
    return true;
  }
  diag(Module::D3DX9, "D3DXSaveSurfaceToFileW", "libpng: %s", png.message);
  return false;
}

void put16(std::vector<unsigned char> *out, uint32_t v) {
  out->push_back(static_cast<unsigned char>(v));
  out->push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char> *out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A BITMAPFILEHEADER, a BITMAPINFOHEADER (BI_RGB) and the rows bottom-up, each padded
// to four bytes: 32 bits per pixel with alpha, else 24.
void encodeBmp(const Image &image, std::vector<unsigned char> *file) {
  const uint32_t bytesPerPixel = image.alpha ? 4 : 3;
  const uint32_t rowBytes = (image.width * bytesPerPixel + 3) & ~3u;
  const uint32_t headers = 14 + 40, pixels = rowBytes * image.height;
  file->clear();
  file->reserve(headers + pixels);
  file->insert(file->end(), {'B', 'M'});
  put32(file, headers + pixels);
  put32(file, 0);
  put32(file, headers);
  put32(file, 40);
  put32(file, image.width);
  put32(file, image.height);  // positive: bottom-up
  put16(file, 1);
  put16(file, bytesPerPixel * 8);
  put32(file, 0);  // BI_RGB
  put32(file, pixels);
  put32(file, 2835);  // 72 dpi
  put32(file, 2835);
  put32(file, 0);
  put32(file, 0);
  for (UINT y = image.height; y-- > 0;) {
    const unsigned char *row = &image.bgra[size_t(y) * image.width * 4];
    for (UINT x = 0; x < image.width; ++x)
      file->insert(file->end(), row + x * 4, row + x * 4 + bytesPerPixel);
    file->resize(file->size() + rowBytes - image.width * bytesPerPixel, 0);
  }
}

// Writes the whole file or, on failure, removes what was written.
HRESULT writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    const int error = errno;
    diag(Module::D3DX9, "D3DXSaveSurfaceToFileW", "cannot create \"%s\": %s", path.c_str(),
         std::strerror(error));
    if (error == ENOENT || error == ENOTDIR) return kPathNotFound;
    if (error == EACCES || error == EPERM || error == EROFS) return kAccessDenied;
    return E_FAIL;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = written ? 0 : errno;
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return D3D_OK;
  diag(Module::D3DX9, "D3DXSaveSurfaceToFileW", "writing \"%s\" failed: %s", path.c_str(),
       std::strerror(error));
  std::remove(path.c_str());
  return error == ENOSPC || error == EDQUOT ? kDiskFull : E_FAIL;
}

HRESULT save(const std::string &path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9 *surface,
             const RECT *rect) {
  Image image;
  HRESULT hr = readSurface(surface, rect, &image);
  if (FAILED(hr)) return hr;
  std::vector<unsigned char> file;
  if (format == D3DXIFF_PNG) {
    if (!encodePng(image, &file)) return E_FAIL;
  } else {
    encodeBmp(image, &file);
  }
  return writeFile(hostPath(path), file);
}

}  // namespace
}  // namespace glintwork

HRESULT WINAPI D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, const PALETTEENTRY *pSrcPalette,
                                      const RECT *pSrcRect) {
  using namespace glintwork;
  const std::string path = pDestFile ? narrow(pDestFile) : std::string();
  GW_TRACE(Module::D3DX9, "D3DXSaveSurfaceToFileW", "\"%s\", %d, %p, %p, %p", path.c_str(), DestFormat,
           static_cast<void *>(pSrcSurface), static_cast<const void *>(pSrcPalette),
           static_cast<const void *>(pSrcRect));
  if (!pDestFile || !pSrcSurface || DestFormat < D3DXIFF_BMP || DestFormat > D3DXIFF_PFM)
    return D3DERR_INVALIDCALL;
  if (DestFormat != D3DXIFF_PNG && DestFormat != D3DXIFF_BMP) {
    diagOnce(Module::D3DX9, "D3DXSaveSurfaceToFileW", "%s files are not supported; PNG and BMP are",
             formatName(DestFormat));
    return E_NOTIMPL;
  }
  try {
    return save(path, DestFormat, pSrcSurface, pSrcRect);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
}
