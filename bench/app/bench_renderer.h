// The program's own set-up chain on the real layer, shared by the benchmarks that
// draw frames: a 640 x 480 window, the device, the scene, the catalogue and the
// shaders, every term lit. Made once; null (with a message) when set-up fails,
// which it does when not run from the folder that holds data/ and hlsl/.
#pragma once

#include "catalogue/catalogue.h"
#include "render/renderer.h"

#include <cstdio>

inline Renderer *benchRenderer(const char *bench) {
  static Renderer renderer = {};
  static bool ready = false;
  if (ready) return &renderer;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"glintworkBench";
  RegisterClassExW(&windowClass);
  renderer.window =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"glintworkBench", L"Glintwork bench",
                      WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                      640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
  renderer.width = 640;
  renderer.height = 480;
  renderer.lightAxis = RotationAxis::Y;
  renderer.lightSpeed = 1.0f;
  ready = createDevice(renderer) && setupScene(renderer) && loadMeshes(renderer) && createShaders(renderer);
  if (!ready) {
    std::fprintf(stderr, "%s: set-up failed (run from the folder with data/ and hlsl/)\n", bench);
    return nullptr;
  }
  for (int term = 0; term < termCount; ++term) {
    setTermColor(renderer, static_cast<IlluminationTerm>(term), 1.0f, 0.8f, 0.6f);
    setTermIntensity(renderer, static_cast<IlluminationTerm>(term), term == 0 ? 0.1f : 0.7f);
  }
  return &renderer;
}
