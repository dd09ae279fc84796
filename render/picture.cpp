// Pictures of the main window's scene: the scene drawn into the back buffer, copied
// out opaque and written as a PNG file with D3DXSaveSurfaceToFileW, under the first
// free name of glintwork-0001.png, glintwork-0002.png, ... so no earlier picture is
// overwritten.
#include "renderer.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

namespace {

// A system-memory copy of the back buffer with every pixel opaque. The window shows
// the back buffer's colours alone, while its alpha is whatever was drawn (0 where
// the marker is, lit with the default material): the file must show what the
// window shows.
HRESULT opaqueCopy(IDirect3DDevice9 *device, IDirect3DSurface9 *backBuffer, IDirect3DSurface9 **copy) {
  D3DSURFACE_DESC desc;
  HRESULT result = backBuffer->GetDesc(&desc);
  if (SUCCEEDED(result)) {
    result = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                 copy, nullptr);
  }
  if (SUCCEEDED(result)) {
    result = device->GetRenderTargetData(backBuffer, *copy);
  }
  D3DLOCKED_RECT locked;
  if (SUCCEEDED(result) && desc.Format == D3DFMT_A8R8G8B8) {
    result = (*copy)->LockRect(&locked, nullptr, 0);
    if (SUCCEEDED(result)) {
      for (UINT y = 0; y < desc.Height; ++y) {
        BYTE *row =
            static_cast<BYTE *>(locked.pBits) + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) {
          row[4 * x + 3] = 0xFF;  // B, G, R, A in memory
        }
      }
      result = (*copy)->UnlockRect();
    }
  }
  return result;
}

}  // namespace

HRESULT savePicture(Renderer &renderer, const wchar_t *path) {
  // Drawn again rather than read after Present: a discarded back buffer's contents
  // are undefined once it has been presented.
  drawScene(renderer);
  IDirect3DSurface9 *backBuffer = nullptr;
  HRESULT result = renderer.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  if (FAILED(result)) {
    return result;
  }
  IDirect3DSurface9 *copy = nullptr;
  result = opaqueCopy(renderer.device, backBuffer, &copy);
  if (SUCCEEDED(result)) {
    result = D3DXSaveSurfaceToFileW(path, D3DXIFF_PNG, copy, nullptr, nullptr);
  }
  if (copy != nullptr) {
    copy->Release();
  }
  backBuffer->Release();
  return result;
}

std::wstring freePictureName() {
  for (int number = 1; number <= 9999; ++number) {
    wchar_t name[32];
    std::swprintf(name, sizeof name / sizeof name[0], L"glintwork-%04d.png", number);
    // The link itself, not what it points to: a dangling link is a taken name too.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    if (status.type() == std::filesystem::file_type::not_found) {
      return name;
    }
  }
  return std::wstring();
}
