// The main window's view controls. Failures of F5 and F12 show one message box with
// the reason, which also goes to standard error; the program goes on as it was. A
// picture that cannot be saved names the file it tried and why.
#include "viewcontrols.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "caption.h"
#include "render/renderer.h"

namespace {

// A left-button drag across the whole client area (about 630 pixels) turns the
// camera about one full turn.
const float radiansPerPixel = 0.01f;
// One notch of the wheel (WHEEL_DELTA) brings the camera a tenth nearer.
const float zoomPerNotch = 0.9f;

// The compiler's and the program's messages are ASCII; anything else shows as '?'.
std::wstring widen(const std::string &text) {
  std::wstring wide;
  for (unsigned char c : text) {
    wide += c < 0x80 ? static_cast<wchar_t>(c) : L'?';
  }
  return wide;
}

void tell(HWND window, const wchar_t *caption, const std::string &text) {
  std::fprintf(stderr, "%ls:\n%s", caption, text.c_str());
  std::fflush(stderr);
  MessageBoxW(window, widen(text).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

void rebuildShaders(HWND window, Renderer &renderer) {
  std::string messages;
  if (!reloadShaders(renderer, messages)) {
    tell(window, L"Shaders not rebuilt", messages);
    return;
  }
  captionShaderStatus(window, L"");  // a good build ends a failed one's status
}

// A left-button drag: the eye is turned from where it stood when the drag began (or
// when the wheel or Home last moved it) by the pointer's whole way since, so that
// moves adding up to nothing put the eye back bit for bit.
struct Drag {
  POINT from;  // the pointer when the eye stood at `eyeFrom`
  POINT last;  // the pointer's last client position
  D3DXVECTOR3 eyeFrom;
};

Drag drag;

void restartDrag(const Renderer &renderer) {
  drag.from = drag.last;
  drag.eyeFrom = renderer.eye;
}

// The working folder, where pictures go, for the box that says where one was not saved.
std::string workingFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("the working folder") : folder.u8string();
}

// Why a picture could not be written, from the result of the save.
std::string whyNotWritten(HRESULT result) {
  switch (static_cast<unsigned>(result)) {
    case 0x80070005u: return "the folder is read-only or not yours";  // E_ACCESSDENIED
    case 0x80070003u: return "the folder does not exist";
    case 0x80070070u:                             // ERROR_DISK_FULL
    case 0x80070027u: return "the disk is full";  // ERROR_HANDLE_DISK_FULL
    case 0x8007000Eu: return "out of memory";
    default: break;
  }
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(".", error);
  if (!error && space.available == 0) return "the disk is full";
  return "the picture could not be made or written";
}

void savePictureOf(HWND window, Renderer &renderer) {
  const std::wstring name = freePictureName();
  if (name.empty()) {
    tell(window, L"Picture not saved",
         "glintwork-0001.png to glintwork-9999.png are all taken in " + workingFolder() +
             " (or the folder cannot be read)\n");
    return;
  }
  const HRESULT result = savePicture(renderer, name.c_str());
  if (FAILED(result)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    const std::filesystem::path path = std::filesystem::path(workingFolder()) / name;
    tell(window, L"Picture not saved",
         path.u8string() + " could not be written: " + whyNotWritten(result) + " (" + code + ")\n");
  }
}

POINT clientPoint(LPARAM lParam) {
  // Signed: with the capture, the pointer may be left of or above the client area.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

void viewKeyReleased(HWND window, Renderer &renderer, WPARAM key) {
  switch (key) {
    case VK_F5: rebuildShaders(window, renderer); break;
    case VK_F12: savePictureOf(window, renderer); break;
    case VK_HOME:
      resetCamera(renderer);
      restartDrag(renderer);
      break;
    default: break;
  }
}

bool viewMouse(HWND window, Renderer &renderer, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // The capture keeps the drag going when the pointer leaves the window.
      SetCapture(window);
      drag.last = clientPoint(lParam);
      restartDrag(renderer);
      return true;
    case WM_MOUSEMOVE: {
      if (GetCapture() != window || !(wParam & MK_LBUTTON)) {
        return false;
      }
      drag.last = clientPoint(lParam);
      // The mesh follows the pointer: right turns its front to the right, down tips its top forward.
      orbitCameraFrom(renderer, drag.eyeFrom,
                      -radiansPerPixel * static_cast<float>(drag.last.x - drag.from.x),
                      radiansPerPixel * static_cast<float>(drag.last.y - drag.from.y));
      return true;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == window) {
        ReleaseCapture();
      }
      return true;
    case WM_MOUSEWHEEL: {
      // Forward (away from the user) brings the camera nearer.
      const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
      zoomCamera(renderer, std::pow(zoomPerNotch, notches));
      restartDrag(renderer);
      return true;
    }
    default: return false;
  }
}
