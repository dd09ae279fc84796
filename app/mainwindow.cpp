// The main window's procedure: closing ends the program; released keys choose the
// mesh (1-8, 9 for an opened file) and drive the view and shader tools; the mouse
// turns and zooms the view; dropped files are opened.
#include "mainwindow.h"

#include "app/openmesh.h"
#include "caption.h"
#include "catalogue/usermesh.h"
#include "render/renderer.h"
#include "viewcontrols.h"

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until start-up has succeeded: keys are then left to default processing.
  Renderer *renderer = reinterpret_cast<Renderer *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CLOSE:
      DestroyWindow(window);  // the panel it owns goes with it
      return 0;
    case WM_KEYUP:
      // Top-row digits only: the keypad has other virtual-key codes.
      if (renderer != nullptr && wParam >= '1' && wParam <= '8') {
        renderer->currentMesh = static_cast<int32_t>(wParam - '1');
      }
      // 9 comes back to the mesh the user opened, once there is one.
      if (renderer != nullptr && wParam == '9' && hasOpenedMesh(*renderer)) {
        renderer->currentMesh = openedMeshSlot;
      }
      if (renderer != nullptr) {
        captionFollowsMesh(window, renderer->currentMesh);
        viewKeyReleased(window, *renderer, wParam);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_MOUSEWHEEL:
      if (renderer != nullptr && viewMouse(window, *renderer, message, wParam, lParam)) {
        return 0;
      }
      break;
    case WM_DROPFILES: openDroppedMesh(window, renderer, reinterpret_cast<HDROP>(wParam)); return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
