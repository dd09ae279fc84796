// The renderer's operations against the recording device: call order and arguments.
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/meshbuffers.h"
#include "recording_device.h"

namespace {

using Calls = std::vector<std::string>;

// Formats four floats the way a logged SetVector shows a D3DXVECTOR4, so expected constant-table
// calls can be built from plain numbers.
std::string vector4(float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  return formatFloats(values, 4);
}

TEST(CreateDevice, PassesThePresentationParametersAndChoosesVertexProcessingFromTheCaps) {
  struct Case {
    const char *label;
    DWORD devCaps;
    DWORD flags;
  };
  // The extra bit in both cases shows that only the hardware transform-and-light bit decides the
  // vertex processing mode.
  const Case cases[] = {
      {"hardware transform and light", D3DDEVCAPS_HWTRANSFORMANDLIGHT | 0x10,
       D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {"no hardware transform and light", 0x10, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  // Each case gets its own log, device and Direct3D object, so the call lists of the two cases
  // never mix.
  for (const Case &c : cases) {
    CallLog log;
    RecordingDevice device(&log);
    RecordingDirect3D direct3d(&log, &device);
    direct3d.devCaps = c.devCaps;
    // Zero-initialised, with only the size and window set, so every presentation parameter checked
    // below comes from createDeviceOn itself.
    Renderer renderer = {};
    renderer.width = 640;
    renderer.height = 480;
    // A made-up handle that is only compared, never used as a window.
    renderer.window = reinterpret_cast<HWND>(0x1234);

    // ASSERT leaves the whole test, so a failure in the first case also skips the second.
    ASSERT_TRUE(createDeviceOn(renderer, &direct3d)) << c.label;
    EXPECT_EQ(renderer.device, &device) << c.label;
    EXPECT_EQ(direct3d.behaviourFlags, c.flags) << c.label;
    EXPECT_EQ(direct3d.focusWindow, renderer.window) << c.label;
    const D3DPRESENT_PARAMETERS &p = direct3d.parameters;
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferHeight, 480u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.MultiSampleQuality, 0u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, renderer.window);
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    // Turns the expected flag into the Direct3D name the device logs.
    const char *flags = c.flags == D3DCREATE_HARDWARE_VERTEXPROCESSING
                            ? "D3DCREATE_HARDWARE_VERTEXPROCESSING"
                            : "D3DCREATE_SOFTWARE_VERTEXPROCESSING";
    // The Direct3D object is released right after the device is created, before the two render
    // states are set on the new device.
    EXPECT_EQ(log.calls, (Calls{"GetAdapterDisplayMode(0)", "GetDeviceCaps(0, D3DDEVTYPE_HAL)",
                                std::string("CreateDevice(0, D3DDEVTYPE_HAL, ") + flags + ")",
                                "Release(direct3d)", "SetRenderState(D3DRS_CULLMODE, D3DCULL_CW)",
                                "SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID)"}))
        << c.label;
  }
}

// Each failure makes createDeviceOn return false and sets no render state.
TEST(CreateDevice, EachFailureStopsAtOnce) {
  struct Case {
    const char *label;
    bool displayMode;
    bool create;
    bool null;
    const char *lastCall;
  };
  const Case cases[] = {
      {"display mode query fails", true, false, false, "GetAdapterDisplayMode(0)"},
      {"device creation fails", false, true, false,
       "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING)"},
      {"success without a device", false, false, true,
       "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING)"},
  };
  for (const Case &c : cases) {
    CallLog log;
    RecordingDevice device(&log);
    RecordingDirect3D direct3d(&log, &device);
    direct3d.failDisplayMode = c.displayMode;
    direct3d.failCreateDevice = c.create;
    direct3d.createReturnsNull = c.null;
    Renderer renderer = {};
    EXPECT_FALSE(createDeviceOn(renderer, &direct3d)) << c.label;
    // None of the failures reaches the render-state setup that a successful creation ends with.
    EXPECT_TRUE(log.startingWith("SetRenderState").empty()) << c.label;
    // A prefix match counted once, so it shows the failing call was reached and made a single
    // time.
    EXPECT_EQ(log.startingWith(c.lastCall).size(), 1u) << c.label;
  }
  Renderer renderer = {};
  // A null Direct3D object gives false before any call, so no log is needed.
  EXPECT_FALSE(createDeviceOn(renderer, nullptr)) << "no Direct3D object";
}

TEST(SetupScene, SetsProjectionViewAndWorldAndPlacesTheLight) {
  CallLog log;
  RecordingDevice device(&log);
  Renderer renderer = {};
  renderer.device = &device;
  // The matrices below are built with the same D3DX calls and arguments, so the logged transforms
  // must match digit for digit.
  ASSERT_TRUE(setupScene(renderer));

  D3DXMATRIX projection, view, identity;
  D3DXMatrixPerspectiveFovRH(&projection, 1.2566371f, 1.3333334f, 0.1f, -3000.0f);
  const D3DXVECTOR3 eye(-0.1f, 0.2f, 0.28f), at(0.0f, 0.1f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(log.calls, (Calls{"SetTransform(D3DTS_PROJECTION, " + formatMatrix(projection) + ")",
                              "SetTransform(D3DTS_VIEW, " + formatMatrix(view) + ")",
                              "SetTransform(D3DTS_WORLD, " + formatMatrix(identity) + ")"}));
  // The light starts 0.2 along +z from the origin, the position the lighting and marker tests
  // start from.
  EXPECT_EQ(formatFloats(&renderer.lightPosition.x, 3), "0 0 0.200000003");
  EXPECT_EQ(formatFloats(&renderer.eye.x, 3), formatFloats(&eye.x, 3));
  // Depth at distance d in front of the camera is -_33 + _43 / d: 0 at the near
  // plane, about 0.9 at 1, and still below 1 far away (the far value is -3000).
  const auto depth = [&](float d) { return -renderer.projection._33 + renderer.projection._43 / d; };
  EXPECT_NEAR(depth(0.1f), 0.0f, 1e-6f);
  EXPECT_NEAR(depth(1.0f), 0.9f, 1e-4f);
  EXPECT_NEAR(depth(10000.0f), 0.99996f, 1e-5f);
  EXPECT_LT(depth(10000.0f), 1.0f);
}

// A renderer with eight meshes, both shaders, the marker and recording constants.
// The mesh records are on the heap, as the catalogue makes them: releaseResources
// frees them, and the fixture frees those still listed when it goes.
struct ReadyRenderer {
  CallLog log;
  // Declared after `log`, so the log is built before the device and the recording objects that
  // write to it, and destroyed after them.
  RecordingDevice device{&log};
  RecordingMesh marker{&log, "marker"};
  RecordingConstantTable vsConstants{
      &log, "vsConstants", {"matWorldViewProj", "matWorld", "vecEyePosition", "vecLightDir"}};
  RecordingConstantTable psConstants{&log, "psConstants", {"ambientIC", "diffuseIC", "specularIC"}};
  Renderer renderer = {};

  ReadyRenderer() {
    renderer.device = &device;
    // setupScene's own calls are cleared at the end of the constructor, so tests see only what
    // they cause.
    setupScene(renderer);
    for (int i = 0; i < 8; ++i) {
      IDirect3DVertexBuffer9 *vertices = nullptr;
      IDirect3DIndexBuffer9 *indices = nullptr;
      // 240 bytes give ten vertices at the stride of 24 that appears in SetStreamSource. The
      // results go unchecked because no fault is set.
      device.CreateVertexBuffer(24 * 10, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr);
      device.CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
      // The third and fourth fields come back as the vertex count and the primitive count of
      // DrawIndexedPrimitive: mesh 5 draws with 105 and 205.
      renderer.meshes.push_back(new MeshBuffers{vertices, indices, 100 + i, 200 + i});
    }
    IDirect3DVertexShader9 *vs = nullptr;
    IDirect3DPixelShader9 *ps = nullptr;
    // A one-word program; the recording device never runs it, so its content does not matter.
    const DWORD code[1] = {0};
    device.CreateVertexShader(code, &vs);
    device.CreatePixelShader(code, &ps);
    renderer.vertexShader = vs;
    renderer.pixelShader = ps;
    // The marker is a member of the fixture rather than a heap object, so the destructor leaves it
    // alone.
    renderer.lightMarker = &marker;
    renderer.vsConstants = &vsConstants;
    renderer.psConstants = &psConstants;
    renderer.hWorldViewProj = vsConstants.GetConstantByName(nullptr, "matWorldViewProj");
    renderer.hWorld = vsConstants.GetConstantByName(nullptr, "matWorld");
    renderer.hLightDir = vsConstants.GetConstantByName(nullptr, "vecLightDir");
    renderer.hEyePosition = vsConstants.GetConstantByName(nullptr, "vecEyePosition");
    const char *terms[3] = {"ambientIC", "diffuseIC", "specularIC"};
    for (int t = 0; t < 3; ++t) {
      renderer.hTermIC[t] = psConstants.GetConstantByName(nullptr, terms[t]);
      // Black colours with alpha 1, so every intensity-times-colour product starts at zero until a
      // colour is set.
      renderer.termColor[t] = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    renderer.lightAxis = RotationAxis::X;
    log.calls.clear();
  }
  ~ReadyRenderer() {
    // Frees the records still listed. A test whose call already freed them must clear the list
    // first, or they would be freed twice.
    for (MeshBuffers *mesh : renderer.meshes) delete mesh;
  }
  // A copy would hold the same mesh pointers and free them a second time, and its device would
  // point at the original's log.
  ReadyRenderer(const ReadyRenderer &) = delete;
  ReadyRenderer &operator=(const ReadyRenderer &) = delete;
};

TEST(ReleaseResources, ReleasesTwentyObjectsInOrderThenTheConstantTablesTheDeviceLast) {
  ReadyRenderer ready;
  ASSERT_TRUE(releaseResources(ready.renderer));
  ready.renderer.meshes.clear();  // the records went with their buffers
  Calls expected;
  // Buffers go mesh by mesh, the vertex buffer before the index buffer: vb0, ib0, vb1, ib1 and so
  // on.
  for (int i = 0; i < 8; ++i) {
    expected.push_back("Release(vb" + std::to_string(i) + ")");
    expected.push_back("Release(ib" + std::to_string(i) + ")");
  }
  // After the buffers come the marker, the pixel shader before the vertex shader, the pixel
  // constants before the vertex constants, and the device last.
  expected.insert(expected.end(), {"Release(marker)", "Release(ps0)", "Release(vs0)", "Release(psConstants)",
                                   "Release(vsConstants)", "Release(device)"});
  EXPECT_EQ(ready.log.calls, expected);
}

TEST(RenderFrame, DrawsTheSelectedMeshThenTheMarkerAndPresents) {
  ReadyRenderer ready;
  Renderer &renderer = ready.renderer;
  // Mesh 5 makes the frame use vb5 and ib5 and draw 105 vertices and 205 primitives.
  renderer.currentMesh = 5;
  ASSERT_TRUE(renderFrame(renderer, 1.0f / 60.0f));

  D3DXMATRIX identity, worldView, worldViewProjection, marker;
  D3DXMatrixIdentity(&identity);
  // World times view times projection, in the order the renderer must use for the value sent as
  // matWorldViewProj.
  D3DXMatrixMultiply(&worldView, &identity, &renderer.view);
  D3DXMatrixMultiply(&worldViewProjection, &worldView, &renderer.projection);
  // The marker sits 0.1 above the light's start (0, 0, 0.2), which gives (0, 0.1, 0.2).
  D3DXMatrixTranslation(&marker, 0.0f, 0.1f, 0.2f);
  // The constants are sent before Clear. Both shaders are set to null after the mesh is drawn, so
  // the marker goes through the fixed-function pipeline with its own world transform. Present gets
  // only null arguments.
  EXPECT_EQ(ready.log.calls,
            (Calls{"SetTransform(D3DTS_WORLD, " + formatMatrix(identity) + ")",
                   "vsConstants.SetMatrix(matWorldViewProj, " + formatMatrix(worldViewProjection) + ")",
                   "vsConstants.SetMatrix(matWorld, " + formatMatrix(identity) + ")",
                   "vsConstants.SetVector(vecEyePosition, " + vector4(-0.1f, 0.2f, 0.28f, 0.0f) + ")",
                   "vsConstants.SetVector(vecLightDir, " + vector4(0.0f, 0.0f, 0.2f, 0.0f) + ")",
                   "Clear(0, null, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xffffffff, 1, 0)", "BeginScene()",
                   "SetStreamSource(0, vb5, 0, 24)", "SetIndices(ib5)", "SetPixelShader(ps0)",
                   "SetVertexShader(vs0)", "DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 105, 0, 205)",
                   "SetPixelShader(null)", "SetVertexShader(null)",
                   "SetTransform(D3DTS_WORLD, " + formatMatrix(marker) + ")", "marker.DrawSubset(0)",
                   "EndScene()", "Present(null, null, null, null)"}));
}

TEST(RenderFrame, TurnsTheLightAboutItsAxisAndKeepsItsDistance) {
  struct Case {
    const char *label;
    RotationAxis axis;
    float speed;
    float seconds;
    float x, y, z;
  };
  const float quarter = 0.25f * D3DX_PI;
  // Worked cases: π/4 per second for 2 seconds makes a quarter turn, which takes (0, 0, 0.2) about
  // X to (0, -0.2, 0) and about Y to (0.2, 0, 0). About Z the light lies on the axis and does not
  // move, and axis value 7 turns it not at all.
  const Case cases[] = {
      {"no speed", RotationAxis::X, 0.0f, 0.5f, 0.0f, 0.0f, 0.2f},
      {"no time", RotationAxis::Y, 3.0f, 0.0f, 0.0f, 0.0f, 0.2f},
      {"about X", RotationAxis::X, quarter, 2.0f, 0.0f, -0.2f, 0.0f},
      {"about Y", RotationAxis::Y, quarter, 2.0f, 0.2f, 0.0f, 0.0f},
      {"about Z from the start position", RotationAxis::Z, 5.0f, 1.0f, 0.0f, 0.0f, 0.2f},
      {"unknown axis", static_cast<RotationAxis>(7), 5.0f, 1.0f, 0.0f, 0.0f, 0.2f},
  };
  for (const Case &c : cases) {
    ReadyRenderer ready;
    ready.renderer.lightAxis = c.axis;
    ready.renderer.lightSpeed = c.speed;
    renderFrame(ready.renderer, c.seconds);
    const D3DXVECTOR3 &light = ready.renderer.lightPosition;
    EXPECT_NEAR(light.x, c.x, 1e-6f) << c.label;
    EXPECT_NEAR(light.y, c.y, 1e-6f) << c.label;
    EXPECT_NEAR(light.z, c.z, 1e-6f) << c.label;
    // Whatever the turn, the light stays 0.2 from the origin.
    EXPECT_NEAR(std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z), 0.2f, 1e-6f) << c.label;
    // The program gets the position itself (w = 0); the marker sits 0.1 above it.
    EXPECT_EQ(ready.log.startingWith("vsConstants.SetVector(vecLightDir").at(0),
              "vsConstants.SetVector(vecLightDir, " + vector4(light.x, light.y, light.z, 0.0f) + ")")
        << c.label;
    D3DXMATRIX marker;
    D3DXMatrixTranslation(&marker, light.x, light.y + 0.1f, light.z);
    // Entry 1 is the marker's transform; entry 0 is the identity world for the mesh.
    EXPECT_EQ(ready.log.startingWith("SetTransform(D3DTS_WORLD").at(1),
              "SetTransform(D3DTS_WORLD, " + formatMatrix(marker) + ")")
        << c.label;
  }
}

// Two frames of π/4 about Y add up to a quarter turn, (0.2, 0, 0), so each frame turns from the
// position left by the last one.
TEST(RenderFrame, RotationAccumulatesFromFrameToFrame) {
  ReadyRenderer ready;
  ready.renderer.lightAxis = RotationAxis::Y;
  ready.renderer.lightSpeed = 0.25f * D3DX_PI;
  renderFrame(ready.renderer, 1.0f);
  renderFrame(ready.renderer, 1.0f);
  EXPECT_NEAR(ready.renderer.lightPosition.x, 0.2f, 1e-6f);
  EXPECT_NEAR(ready.renderer.lightPosition.z, 0.0f, 1e-6f);
}

TEST(Illumination, SendsIntensityTimesColourForTheTerm) {
  struct Step {
    IlluminationTerm term;
    bool colour;
    float a, b, c;
    const char *sent;
  };
  struct Case {
    const char *label;
    std::vector<Step> steps;
  };
  // The value sent is the intensity times the colour, with the intensity as w. Specular intensity
  // 0.5 and then colour (1, 0.5, 0.25) gives "0.5 0.25 0.125 0.5", and a colour sent while the
  // intensity is 0 gives zeros.
  const Case cases[] = {
      {"colour while the intensity is 0",
       {{IlluminationTerm::Diffuse, true, 1.0f, 0.5f, 0.25f, "diffuseIC, 0 0 0 0"}}},
      {"intensity then colour",
       {{IlluminationTerm::Specular, false, 0.5f, 0, 0, "specularIC, 0 0 0 0.5"},
        {IlluminationTerm::Specular, true, 1.0f, 0.5f, 0.25f, "specularIC, 0.5 0.25 0.125 0.5"}}},
      {"colour then intensity",
       {{IlluminationTerm::Ambient, true, 1.0f, 0.5f, 0.25f, "ambientIC, 0 0 0 0"},
        {IlluminationTerm::Ambient, false, 0.5f, 0, 0, "ambientIC, 0.5 0.25 0.125 0.5"}}},
      {"the same value again is sent again",
       {{IlluminationTerm::Diffuse, false, 1.0f, 0, 0, "diffuseIC, 0 0 0 1"},
        {IlluminationTerm::Diffuse, false, 1.0f, 0, 0, "diffuseIC, 0 0 0 1"}}},
  };
  for (const Case &c : cases) {
    ReadyRenderer ready;
    Calls expected;
    for (const Step &step : c.steps) {
      if (step.colour) {
        setTermColor(ready.renderer, step.term, step.a, step.b, step.c);
      } else {
        setTermIntensity(ready.renderer, step.term, step.a);
      }
      // Every step sends exactly one SetVector, even when the value is unchanged.
      expected.push_back(std::string("psConstants.SetVector(") + step.sent + ")");
    }
    EXPECT_EQ(ready.log.calls, expected) << c.label;
    for (int t = 0; t < 3; ++t) {
      // The colour setter takes three components, so the stored alpha stays at the fixture's 1.
      EXPECT_EQ(ready.renderer.termColor[t].w, 1.0f) << c.label << ": alpha stays 1";
    }
  }
}

TEST(Illumination, ChangingOneTermLeavesTheOthersAlone) {
  ReadyRenderer ready;
  setTermIntensity(ready.renderer, IlluminationTerm::Specular, 0.75f);
  EXPECT_EQ(ready.log.calls, (Calls{"psConstants.SetVector(specularIC, 0 0 0 0.75)"}));
  // The specular intensity sits at index 2; the other two stay at their zero start.
  EXPECT_EQ(ready.renderer.termIntensity[0], 0.0f);
  EXPECT_EQ(ready.renderer.termIntensity[1], 0.0f);
  EXPECT_EQ(ready.renderer.termIntensity[2], 0.75f);
}

// The view: the eye orbits lookAt, the wheel's zoom stays within its limits, Home
// brings back setupScene's view bit for bit, and the next frame follows the eye.

float distanceToTarget(const Renderer &renderer) {
  const D3DXVECTOR3 offset = renderer.eye - renderer.lookAt;
  return D3DXVec3Length(&offset);
}

float pitchOf(const Renderer &renderer) {
  // The elevation of the eye over the target; at the start the rise is 0.1 over a distance of
  // about 0.314.
  return std::asin((renderer.eye.y - renderer.lookAt.y) / distanceToTarget(renderer));
}

// Builds the expected view call from the renderer's current eye, target and up, the same way
// setupScene builds it.
std::string viewCall(const Renderer &renderer) {
  D3DXMATRIX view;
  D3DXMatrixLookAtRH(&view, &renderer.eye, &renderer.lookAt, &renderer.up);
  return "SetTransform(D3DTS_VIEW, " + formatMatrix(view) + ")";
}

TEST(Camera, OrbitTurnsTheEyeAboutTheTargetAtItsDistanceAndSetsTheView) {
  struct Case {
    const char *label;
    float yaw, pitch;
    float x, y, z;
  };
  // Start offset from the target: (-0.1, 0.1, 0.28).
  const Case cases[] = {
      {"half a turn about +y", D3DX_PI, 0.0f, 0.1f, 0.2f, -0.28f},
      {"a quarter turn about +y", 0.5f * D3DX_PI, 0.0f, 0.28f, 0.2f, 0.1f},
      {"a whole turn", 2.0f * D3DX_PI, 0.0f, -0.1f, 0.2f, 0.28f},
      {"no turn", 0.0f, 0.0f, -0.1f, 0.2f, 0.28f},
  };
  for (const Case &c : cases) {
    CallLog log;
    RecordingDevice device(&log);
    Renderer renderer = {};
    renderer.device = &device;
    setupScene(renderer);
    const float distance = distanceToTarget(renderer);
    log.calls.clear();
    orbitCamera(renderer, c.yaw, c.pitch);
    EXPECT_NEAR(renderer.eye.x, c.x, 1e-5f) << c.label;
    EXPECT_NEAR(renderer.eye.y, c.y, 1e-5f) << c.label;
    EXPECT_NEAR(renderer.eye.z, c.z, 1e-5f) << c.label;
    EXPECT_NEAR(distanceToTarget(renderer), distance, 1e-6f) << c.label;
    EXPECT_EQ(formatFloats(&renderer.lookAt.x, 3), "0 0.100000001 0") << c.label;
    // A turn that comes to nothing leaves the eye bit for bit and tells the device nothing.
    const bool turned = c.yaw != 0.0f || c.pitch != 0.0f;
    // Any non-zero turn sends one view call, even a whole turn that brings the eye back to where
    // it was; a zero turn sends nothing.
    EXPECT_EQ(log.calls, turned ? Calls{viewCall(renderer)} : Calls{}) << c.label;
    if (!turned) {
      EXPECT_EQ(formatFloats(&renderer.eye.x, 3), "-0.100000001 0.200000003 0.280000001") << c.label;
    }
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &renderer.eye, &renderer.lookAt, &renderer.up);
    // The renderer's stored view must match the eye it now has, since renderFrame builds from it.
    EXPECT_EQ(formatMatrix(renderer.view), formatMatrix(view)) << c.label;
  }
}

TEST(Camera, PitchStopsShortOfThePoles) {
  for (float turn : {3.0f, -3.0f, 0.7f, -0.7f}) {
    CallLog log;
    RecordingDevice device(&log);
    Renderer renderer = {};
    renderer.device = &device;
    setupScene(renderer);
    const float start = pitchOf(renderer);
    for (int step = 0; step < 4; ++step) orbitCamera(renderer, 0.0f, turn);
    // The expected pitch is the start plus four turns, held within ±maxCameraPitch; steps of ±3
    // reach the limit at the first step.
    const float expected = std::fmax(-maxCameraPitch, std::fmin(maxCameraPitch, start + 4.0f * turn));
    EXPECT_NEAR(pitchOf(renderer), expected, 1e-4f) << "four turns of " << turn;
    EXPECT_LE(std::fabs(pitchOf(renderer)), maxCameraPitch + 1e-4f) << turn;
  }
}

TEST(Camera, ZoomScalesTheDistanceWithinItsLimits) {
  struct Case {
    const char *label;
    std::vector<float> factors;
    float distance;
  };
  // The start distance is √0.0984, about 0.3137.
  const float start = std::sqrt(0.1f * 0.1f + 0.1f * 0.1f + 0.28f * 0.28f);
  // "From the nearest, farther again" shows that the limit applies at each step: 0.1 stops at the
  // nearest distance and 2 then doubles that, rather than giving 0.2 of the start.
  const Case cases[] = {
      {"one step nearer", {0.9f}, 0.9f * start},
      {"nearer then back", {0.9f, 1.0f / 0.9f}, start},
      {"far nearer stops at the nearest", {0.5f}, nearestCameraDistance},
      {"many steps nearer stop there too", std::vector<float>(20, 0.9f), nearestCameraDistance},
      {"far farther stops at the farthest", {100.0f}, farthestCameraDistance},
      {"from the nearest, farther again", {0.1f, 2.0f}, 2.0f * nearestCameraDistance},
  };
  for (const Case &c : cases) {
    CallLog log;
    RecordingDevice device(&log);
    Renderer renderer = {};
    renderer.device = &device;
    setupScene(renderer);
    const D3DXVECTOR3 startOffset = renderer.eye - renderer.lookAt;
    for (float factor : c.factors) zoomCamera(renderer, factor);
    EXPECT_NEAR(distanceToTarget(renderer), c.distance, 1e-5f) << c.label;
    // Along the same line of sight: only the distance changes.
    const D3DXVECTOR3 offset = renderer.eye - renderer.lookAt;
    // The offset is compared with the start offset scaled by the distance ratio, so any change of
    // direction shows.
    const float scale = distanceToTarget(renderer) / D3DXVec3Length(&startOffset);
    EXPECT_NEAR(offset.x, startOffset.x * scale, 1e-5f) << c.label;
    EXPECT_NEAR(offset.y, startOffset.y * scale, 1e-5f) << c.label;
    EXPECT_NEAR(offset.z, startOffset.z * scale, 1e-5f) << c.label;
    // The last view sent must be the one for the final eye.
    EXPECT_EQ(log.startingWith("SetTransform(D3DTS_VIEW").back(), viewCall(renderer)) << c.label;
  }
}

TEST(Camera, TheNearestDistanceKeepsTheNearPlaneOutOfTheMeshBoxFromEverySide) {
  // The catalogue's meshes lie in a box of side 0.2 about the target; at the nearest
  // distance no corner of it comes nearer than the near plane, 0.1, whatever the turn.
  for (float yaw = 0.0f; yaw < 2.0f * D3DX_PI; yaw += 0.3f) {
    for (float pitch : {-maxCameraPitch, -0.8f, 0.0f, 0.8f, maxCameraPitch}) {
      CallLog log;
      RecordingDevice device(&log);
      Renderer renderer = {};
      renderer.device = &device;
      setupScene(renderer);
      // Yaw turns relative to the start, while taking away the current pitch makes the pitch
      // argument absolute.
      orbitCamera(renderer, yaw, pitch - pitchOf(renderer));
      // A factor of 0.01 always drives the distance down to the nearest limit.
      zoomCamera(renderer, 0.01f);
      for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of `corner` choose x = ±0.1, y = 0 or 0.2, and z = ±0.1: the box's eight
        // corners about the target (0, 0.1, 0).
        const D3DXVECTOR3 point((corner & 1) ? 0.1f : -0.1f, (corner & 2) ? 0.2f : 0.0f,
                                (corner & 4) ? 0.1f : -0.1f);
        D3DXVECTOR3 inView;
        D3DXVec3TransformCoord(&inView, &point, &renderer.view);
        // In right-handed view space the points in front of the camera have negative z, so -z is
        // the depth that must not fall below the near plane's 0.1.
        EXPECT_GE(-inView.z, 0.1f - 1e-5f) << "yaw " << yaw << " pitch " << pitch << " corner " << corner;
      }
    }
  }
}

TEST(Camera, HomeBringsBackTheStartingViewBitForBit) {
  CallLog startLog;
  RecordingDevice startDevice(&startLog);
  Renderer start = {};
  start.device = &startDevice;
  setupScene(start);
  // The view call from a fresh setupScene is the exact text resetCamera must send.
  const std::string startView = startLog.startingWith("SetTransform(D3DTS_VIEW").at(0);

  ReadyRenderer ready;
  Renderer &renderer = ready.renderer;
  orbitCamera(renderer, 0.7f, -0.4f);
  zoomCamera(renderer, 1.7f);
  orbitCamera(renderer, -2.0f, 0.9f);
  ready.log.calls.clear();
  resetCamera(renderer);
  // The reset sends that one view call and nothing else.
  EXPECT_EQ(ready.log.calls, (Calls{startView}));
  // memcmp demands bit-for-bit equality, not just closeness.
  EXPECT_EQ(std::memcmp(&renderer.eye, &start.eye, sizeof start.eye), 0);
  EXPECT_EQ(std::memcmp(&renderer.view, &start.view, sizeof start.view), 0);

  // The next frame is the one a renderer that never moved draws.
  ReadyRenderer unmoved;
  ready.log.calls.clear();
  renderFrame(renderer, 1.0f / 60.0f);
  renderFrame(unmoved.renderer, 1.0f / 60.0f);
  EXPECT_EQ(ready.log.calls, unmoved.log.calls);
}

TEST(Camera, TheNextFrameSendsTheMovedEyeAndViewAndKeepsTheLightAndMarker) {
  ReadyRenderer ready;
  Renderer &renderer = ready.renderer;
  orbitCamera(renderer, 1.0f, 0.3f);
  zoomCamera(renderer, 1.5f);
  ready.log.calls.clear();
  renderFrame(renderer, 1.0f / 60.0f);

  D3DXMATRIX identity, worldView, worldViewProjection, marker;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixMultiply(&worldView, &identity, &renderer.view);
  D3DXMatrixMultiply(&worldViewProjection, &worldView, &renderer.projection);
  // The fixture's light speed is zero, so the light and the marker stay at their start while the
  // camera moves.
  D3DXMatrixTranslation(&marker, 0.0f, 0.1f, 0.2f);
  EXPECT_EQ(ready.log.startingWith("vsConstants.SetMatrix(matWorldViewProj").at(0),
            "vsConstants.SetMatrix(matWorldViewProj, " + formatMatrix(worldViewProjection) + ")");
  EXPECT_EQ(ready.log.startingWith("vsConstants.SetVector(vecEyePosition").at(0),
            "vsConstants.SetVector(vecEyePosition, " +
                vector4(renderer.eye.x, renderer.eye.y, renderer.eye.z, 0.0f) + ")");
  EXPECT_EQ(ready.log.startingWith("vsConstants.SetVector(vecLightDir").at(0),
            "vsConstants.SetVector(vecLightDir, " + vector4(0.0f, 0.0f, 0.2f, 0.0f) + ")");
  EXPECT_EQ(ready.log.startingWith("SetTransform(D3DTS_WORLD").at(1),
            "SetTransform(D3DTS_WORLD, " + formatMatrix(marker) + ")");
  // The marker is drawn by the fixed-function pipeline, through the device's view.
  EXPECT_TRUE(ready.log.startingWith("SetTransform(D3DTS_VIEW").empty())
      << "the view was set when the camera moved";
}

// Pictures: the first free name, and the scene drawn (not presented) before the
// back buffer is read.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder is changed because the picture names are relative and freePictureName
    // looks in the current folder.
    previous_ = std::filesystem::current_path();
    // A folder of each test's own: CTest runs the cases of this fixture side by side.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ = std::filesystem::temp_directory_path() / ("glintwork-pictures-" + std::string(test->name()));
    // Removes anything left by an earlier run before the folder is made anew.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    // The old folder is made current again before the test folder is removed, since the test
    // folder is the working folder up to this point.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path previous_, directory_;
};

TEST_F(PictureTest, TheNameIsTheFirstThatNamesNothingInTheFolder) {
  namespace fs = std::filesystem;
  struct Case {
    const char *label;
    std::vector<std::string> files, folders, danglingLinks;
    const wchar_t *name;
  };
  const Case cases[] = {
      {"an empty folder", {}, {}, {}, L"glintwork-0001.png"},
      {"after two pictures", {"glintwork-0001.png", "glintwork-0002.png"}, {}, {}, L"glintwork-0003.png"},
      {"a gap is filled first", {"glintwork-0002.png"}, {}, {}, L"glintwork-0001.png"},
      {"a folder or a dangling link takes a name too",
       {"glintwork-0001.png"},
       {"glintwork-0002.png"},
       {"glintwork-0003.png"},
       L"glintwork-0004.png"},
      {"other names do not count",
       {"glintwork-1.png", "glintwork-0001.bmp", "Glintwork-0001.PNG.txt"},
       {},
       {},
       L"glintwork-0001.png"},
  };
  for (const Case &c : cases) {
    // Empties the folder between cases so each case sees only its own entries.
    for (const auto &entry : fs::directory_iterator(directory_)) fs::remove_all(entry.path());
    // The temporary stream writes and closes by the end of the statement, so the file exists
    // before the name is looked up.
    for (const std::string &file : c.files) std::ofstream(file) << "a picture";
    for (const std::string &folder : c.folders) fs::create_directory(folder);
    for (const std::string &link : c.danglingLinks) fs::create_symlink("nowhere.png", link);
    // A name counts as taken whenever anything exists under it: a file, a folder or a link whose
    // target is missing. A gap at 0001 is filled before the next number.
    EXPECT_EQ(freePictureName(), c.name) << c.label;
    // Finding a name must read the folder only and leave existing files untouched.
    for (const std::string &file : c.files) {
      std::ifstream in(file);
      std::string text;
      std::getline(in, text);
      EXPECT_EQ(text, "a picture") << c.label << ": " << file << " is left as it was";
    }
  }
}

TEST_F(PictureTest, TheLastFreeNameIsTheNineThousandNineHundredAndNinetyNinthThenThereIsNone) {
  for (int number = 1; number <= 9998; ++number) {
    char name[32];
    // %04d pads to four digits, so 1 becomes "-0001.png" and 9998 becomes "-9998.png".
    std::snprintf(name, sizeof name, "glintwork-%04d.png", number);
    std::ofstream(name).put('x');
  }
  EXPECT_EQ(freePictureName(), L"glintwork-9999.png");
  std::ofstream("glintwork-9999.png").put('x');
  // With all four-digit numbers taken, the empty string means no name is left.
  EXPECT_EQ(freePictureName(), L"");
}

TEST_F(PictureTest, TheSceneIsDrawnWithoutPresentingAndAFailureIsReturnedWithNoFile) {
  ReadyRenderer ready;
  ready.renderer.currentMesh = 2;
  // The recording device hands out no back buffer.
  EXPECT_EQ(savePicture(ready.renderer, L"glintwork-0001.png"), E_NOTIMPL);
  EXPECT_FALSE(std::filesystem::exists("glintwork-0001.png"));
  EXPECT_EQ(ready.log.startingWith("BeginScene").size(), 1u);
  EXPECT_EQ(ready.log.startingWith("DrawIndexedPrimitive").at(0),
            "DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 102, 0, 202)");
  // The stubbed back-buffer call logs nothing, so the log ends at EndScene, and no Present follows
  // the scene.
  EXPECT_EQ(ready.log.calls.back(), "EndScene()");
  EXPECT_TRUE(ready.log.startingWith("Present").empty());
  EXPECT_EQ(formatFloats(&ready.renderer.lightPosition.x, 3), "0 0 0.200000003") << "the light is not moved";
}

}  // namespace
