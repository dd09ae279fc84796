// Glintwork's entry: registers and creates the main window, runs the renderer's
// set-up chain, shows the window and the settings panel, and runs the frame loop
// until the main window is closed. Any start-up failure shows one message box.
#include <windows.h>

#include "app/frameschedule.h"
#include "app/mainwindow.h"
#include "app/openmesh.h"
#include "caption.h"
#include "catalogue/catalogue.h"
#include "shaderwatch.h"
#include "render/renderer.h"
#include "ui/settingspanel.h"

namespace {

// The main window's outer size is the back buffer's (so its client area is
// smaller); the panel stands beside it, as tall.
const int mainWindowWidth = backBufferWidth;
const int mainWindowHeight = backBufferHeight;
const int panelWidth = 325;

int fail(const wchar_t *message) {
  MessageBoxW(nullptr, message, L"Error!", MB_ICONEXCLAMATION);
  return 0;
}

bool registerMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass;
  windowClass.cbSize = sizeof(WNDCLASSEXW);
  windowClass.style = 0;
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = L"myWindowClass";
  windowClass.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
  return RegisterClassExW(&windowClass) != 0;
}

HWND createMainWindow(HINSTANCE instance) {
  return CreateWindowExW(WS_EX_CLIENTEDGE, L"myWindowClass", mainWindowTitle,
                         WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, CW_USEDEFAULT,
                         CW_USEDEFAULT, mainWindowWidth, mainWindowHeight, nullptr, nullptr, instance,
                         nullptr);
}

bool setUpRenderer(Renderer &renderer) {
  return createDevice(renderer) && setupScene(renderer) && loadMeshes(renderer) && createShaders(renderer);
}

int64_t counterNow() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

// Messages always come first; a frame is drawn only on a pass that finds the queue
// empty and the schedule due. The shader sources are looked at on such passes too,
// at the watch's own modest rate. The loop never sleeps.
void runFrameLoop(HWND window, Renderer &renderer, FrameSchedule &schedule, ShaderWatch &watch) {
  MSG message = {};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  while (message.message != WM_QUIT) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      continue;
    }
    const int64_t currentCount = counterNow();
    if (shaderCheckDue(watch, currentCount)) {
      checkShaderSources(window, renderer, watch, currentCount);
    }
    if (!frameDue(schedule, currentCount)) {
      continue;
    }
    renderFrame(renderer, startFrame(schedule, currentCount));
    finishFrame(schedule, currentCount);
    meshFrameDrawn();
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  // Both records live until WinMain returns; every failure path returns 0.
  Renderer renderer = {};
  SettingsPanel panel = {};

  if (!registerMainWindowClass(instance)) {
    return fail(L"Window Registration Failed!");
  }
  HWND window = createMainWindow(instance);
  if (window == nullptr) {
    return fail(L"Window Creation Failed!");
  }

  renderer.lightSpeed = 0.0f;
  renderer.width = backBufferWidth;
  renderer.height = backBufferHeight;
  renderer.window = window;
  renderer.currentMesh = 0;
  renderer.lightAxis = RotationAxis::X;

  if (!setUpRenderer(renderer)) {
    return fail(L"Render initialization failed");
  }

  // From here on the window procedure acts on the mesh keys.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&renderer));
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    return fail(L"Performance Counter: This function is not available on this machine");
  }
  FrameSchedule schedule = makeFrameSchedule(frequency.QuadPart, counterNow());
  ShaderWatch watch = makeShaderWatch(frequency.QuadPart, counterNow());

  // The panel is placed once, against the main window's outer right edge.
  RECT mainRect;
  GetWindowRect(window, &mainRect);
  createSettingsPanel(renderer, panel, window);
  ShowWindow(panel.dialog, SW_SHOW);
  MoveWindow(panel.dialog, mainRect.right, mainRect.top, panelWidth, mainWindowHeight, TRUE);

  // A mesh file dropped on the main window, or named on the command line, is opened.
  DragAcceptFiles(window, TRUE);
  openMeshFromCommandLine(window, renderer, commandLine);

  runFrameLoop(window, renderer, schedule, watch);

  releaseResources(renderer);
  // releaseResources freed the mesh records; returning frees the storage of `meshes`.
  return 0;
}
