// Pictures of the main window's scene: the scene drawn into the back buffer and
// written as a PNG file with D3DXSaveSurfaceToFileW, under the first free name of
// glintwork-0001.png, glintwork-0002.png, ... so no earlier picture is overwritten.
#include "renderer.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

HRESULT savePicture(Renderer &renderer, const wchar_t *path) {
  // Drawn again rather than read after Present: a discarded back buffer's contents
  // are undefined once it has been presented.
  drawScene(renderer);
  IDirect3DSurface9 *backBuffer = nullptr;
  HRESULT result = renderer.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  if (FAILED(result)) {
    return result;
  }
  result = D3DXSaveSurfaceToFileW(path, D3DXIFF_PNG, backBuffer, nullptr, nullptr);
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
