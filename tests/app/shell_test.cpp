// The main window's own behaviour with the recording device and a real window of
// the layer (offscreen): the shader sources rebuilt when they change on disk (a
// rewrite, a rename over the file, a save in steps or of both files is built once;
// a failed build keeps the running pair and shows its status in the caption until
// a good one), the caption naming an opened file and its size until a key brings
// the title back, the wait cursor until the opened mesh is drawn, and a press that
// does not move leaving the view bit for bit as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/caption.h"
#include "app/mainwindow.h"
#include "app/openmesh.h"
#include "app/shaderwatch.h"
#include "catalogue/usermesh.h"
#include "recording_device.h"
#include "render/meshbuffers.h"
#include "render/renderer.h"

namespace {

namespace fs = std::filesystem;

// A program source of the build ("blinnphong.psh").
std::string builtProgram(const char *name) {
  std::ifstream in(fs::path(GLINTWORK_HLSL_DIR) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string builtPixelProgram() { return builtProgram("blinnphong.psh"); }

const char *const brokenProgram = "float4 Main(float4 p : POSITION) : POSITION {\n  return p\n}\n";

std::wstring captionOf(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return text;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    directory_ =
        fs::temp_directory_path() /
        (std::string("glintwork-shell-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "hlsl");
    fs::copy(fs::path(GLINTWORK_HLSL_DIR) / "blinnphong.vsh", directory_ / "hlsl" / "blinnphong.vsh");
    fs::copy(fs::path(GLINTWORK_HLSL_DIR) / "blinnphong.psh", directory_ / "hlsl" / "blinnphong.psh");
    fs::current_path(directory_);

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"shellTestWindow";
    RegisterClassExW(&windowClass);  // once for the whole run; later calls fail harmlessly
    window_ =
        CreateWindowExW(0, L"shellTestWindow", mainWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, backBufferWidth,
                        backBufferHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);

    renderer_.device = &device_;
    renderer_.window = window_;
    renderer_.width = backBufferWidth;
    renderer_.height = backBufferHeight;
    ASSERT_TRUE(setupScene(renderer_));
    ASSERT_TRUE(createShaders(renderer_));
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&renderer_));
    log_.calls.clear();
  }
  void TearDown() override {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    for (MeshBuffers *mesh : renderer_.meshes) releaseMeshBuffers(mesh);
    renderer_.vsConstants->Release();
    renderer_.psConstants->Release();
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  static void write(const char *path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // Reads the sources every tenth of a second (counter at 1000 per second) from
  // `from` up to `to`, as the frame loop would; the number of builds tried.
  int watchUntil(ShaderWatch &watch, int64_t from, int64_t to) {
    int builds = 0;
    for (int64_t now = from; now <= to; now += 100) {
      if (shaderCheckDue(watch, now) && checkShaderSources(window_, renderer_, watch, now)) ++builds;
    }
    return builds;
  }

  CallLog log_;
  RecordingDevice device_{&log_};
  Renderer renderer_ = {};
  HWND window_ = nullptr;
  fs::path previous_, directory_;
};

TEST_F(ShellTest, AChangedSourceIsRebuiltOnceAfterItSettlesWithTheIlluminationItHad) {
  const std::string saved = "// saved again\n" + builtPixelProgram();
  struct Step {
    int64_t at;  // the counter when the step is taken
    std::function<void()> save;
  };
  struct Case {
    const char *label;
    std::vector<Step> steps;
  } cases[] = {
      {"rewritten in place", {{0, [&] { write("hlsl/blinnphong.psh", saved); }}}},
      {"a new file renamed over it",
       {{0,
         [&] {
           write("hlsl/blinnphong.psh.new", saved);
           fs::rename("hlsl/blinnphong.psh.new", "hlsl/blinnphong.psh");
         }}}},
      {"removed, then written again a little later",
       {{0, [&] { fs::remove("hlsl/blinnphong.psh"); }},
        {150, [&] { write("hlsl/blinnphong.psh", saved); }}}},
      {"written in two steps",
       {{0, [&] { write("hlsl/blinnphong.psh", saved.substr(0, 40)); }},
        {250, [&] { write("hlsl/blinnphong.psh", saved); }}}},
      {"both files saved",
       {{0, [&] { write("hlsl/blinnphong.vsh", "// saved too\n" + builtProgram("blinnphong.vsh")); }},
        {120, [&] { write("hlsl/blinnphong.psh", saved); }}}},
  };
  for (const Case &c : cases) {
    write("hlsl/blinnphong.psh", builtPixelProgram());
    ShaderWatch watch = makeShaderWatch(1000, 0);
    setTermIntensity(renderer_, IlluminationTerm::Diffuse, 0.5f);
    setTermColor(renderer_, IlluminationTerm::Diffuse, 1.0f, 0.5f, 0.25f);
    IDirect3DPixelShader9 *running = renderer_.pixelShader;
    EXPECT_EQ(watchUntil(watch, 1, 1000), 0) << c.label << ": nothing changed yet";
    log_.calls.clear();

    int builds = 0;
    int64_t now = 1001;
    for (const Step &step : c.steps) {
      builds += watchUntil(watch, now, 1000 + step.at);
      now = 1000 + step.at + 1;
      step.save();
    }
    builds += watchUntil(watch, now, 3000);
    EXPECT_EQ(builds, 1) << c.label;
    EXPECT_EQ(log_.startingWith("CreatePixelShader").size(), 1u) << c.label;
    EXPECT_EQ(log_.startingWith("CreateVertexShader").size(), 1u) << c.label;
    EXPECT_NE(renderer_.pixelShader, running) << c.label << ": the new pair is in place";
    // The illumination carries over into the new program's register.
    D3DXCONSTANT_DESC desc;
    UINT count = 1;
    ASSERT_TRUE(SUCCEEDED(renderer_.psConstants->GetConstantDesc(renderer_.hTermIC[1], &desc, &count)));
    EXPECT_EQ(formatFloats(device_.pixelConstants[desc.RegisterIndex], 4), "0.5 0.25 0.125 0.5") << c.label;
    EXPECT_EQ(captionOf(window_), mainWindowTitle) << c.label;
  }
}

TEST_F(ShellTest, AFailedBuildKeepsTheRunningPairAndShowsItsStatusInTheCaptionUntilAGoodOne) {
  ShaderWatch watch = makeShaderWatch(1000, 0);
  const Renderer before = renderer_;
  write("hlsl/blinnphong.psh", brokenProgram);
  testing::internal::CaptureStderr();
  EXPECT_EQ(watchUntil(watch, 100, 1000), 1);
  const std::string reported = testing::internal::GetCapturedStderr();

  EXPECT_EQ(renderer_.vertexShader, before.vertexShader);
  EXPECT_EQ(renderer_.pixelShader, before.pixelShader);
  EXPECT_EQ(renderer_.psConstants, before.psConstants);
  EXPECT_TRUE(log_.startingWith("Release(vs0)").empty());
  EXPECT_TRUE(log_.startingWith("Release(ps0)").empty());
  EXPECT_NE(reported.find("hlsl\\blinnphong.psh(3,1): error"), std::string::npos) << reported;
  const std::wstring status = std::wstring(mainWindowTitle) + L" \u2014 blinnphong.psh(3,1): error";
  EXPECT_EQ(captionOf(window_).compare(0, status.size(), status), 0) << captionOf(window_).c_str();

  // Nothing more is built while the broken file stays as it is.
  EXPECT_EQ(watchUntil(watch, 1100, 3000), 0);
  write("hlsl/blinnphong.psh", builtPixelProgram());
  EXPECT_EQ(watchUntil(watch, 3100, 4000), 1);
  EXPECT_NE(renderer_.pixelShader, before.pixelShader);
  EXPECT_EQ(captionOf(window_), mainWindowTitle);
}

TEST(CaptionText, NamesTheFileAndItsSizeAndShortensTheStatus) {
  EXPECT_EQ(openedMeshCaption("data\\bunny.ply", 35947, 69451),
            L"bunny.ply \u2014 35,947 vertices, 69,451 faces");
  EXPECT_EQ(openedMeshCaption("/home/me/scans/a.ply", 1000000, 999),
            L"a.ply \u2014 1,000,000 vertices, 999 faces");
  EXPECT_EQ(openedMeshCaption("cube.ply", 8, 6), L"cube.ply \u2014 8 vertices, 6 faces");
  EXPECT_EQ(shaderStatus("hlsl\\blinnphong.psh(12,5): warning X3206: implicit truncation\n"
                         "hlsl\\blinnphong.psh(14,1): error X3000: syntax error\n"),
            L"blinnphong.psh(14,1): error X3000: syntax error");
  const std::wstring cut = shaderStatus(
      "hlsl\\blinnphong.psh(12,5): error X3000: syntax error: unexpected token "
      "'}' where a semicolon was expected\n");
  EXPECT_EQ(cut.size(), 64u);
  EXPECT_EQ(cut.back(), L'\u2026');
  EXPECT_EQ(cut.compare(0, 34, L"blinnphong.psh(12,5): error X3000:"), 0);
}

// A cube of six square faces: 8 vertices, 6 faces (12 triangles on the device).
const char *const cubeFile =
    "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 6\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
    "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 2 3 7 6\n4 1 2 6 5\n4 0 4 7 3\n";

TEST_F(ShellTest, TheCaptionNamesTheOpenedFileUntilAKeyChoosesACatalogueMesh) {
  for (int i = 0; i < openedMeshSlot; ++i)
    renderer_.meshes.push_back(new MeshBuffers{nullptr, nullptr, 3, 1});
  write("cube.ply", cubeFile);
  openMeshFromCommandLine(window_, renderer_, "cube.ply");
  ASSERT_EQ(renderer_.currentMesh, openedMeshSlot);
  const std::wstring cube = L"cube.ply \u2014 8 vertices, 6 faces";
  EXPECT_EQ(captionOf(window_), cube);
  struct Step {
    WPARAM key;
    int32_t mesh;
    std::wstring caption;
  } steps[] = {{'1', 0, mainWindowTitle},
               {'9', openedMeshSlot, cube},
               {'8', 7, mainWindowTitle},
               {'A', 7, mainWindowTitle},
               {'9', openedMeshSlot, cube}};
  for (const Step &step : steps) {
    SendMessageW(window_, WM_KEYUP, step.key, 0);
    EXPECT_EQ(renderer_.currentMesh, step.mesh) << step.key;
    EXPECT_EQ(captionOf(window_), step.caption) << step.key;
  }
}

TEST_F(ShellTest, TheWaitCursorShowsFromTheOpeningUntilTheMeshIsDrawn) {
  for (int i = 0; i < openedMeshSlot; ++i)
    renderer_.meshes.push_back(new MeshBuffers{nullptr, nullptr, 3, 1});
  write("cube.ply", cubeFile);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  openMeshFromCommandLine(window_, renderer_, "cube.ply");
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  meshFrameDrawn();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "the class's arrow after the frame";
  SetCursor(LoadCursorW(nullptr, IDC_CROSS));
  meshFrameDrawn();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_CROSS)) << "only the frame after an opening";
}

// Clicking the main window to give it the keyboard is a press and a move at the same
// point; a drag that comes back to where it began adds up to no movement either.
TEST_F(ShellTest, APressAndMovesAddingUpToNothingLeaveEveryTransformBitForBit) {
  const D3DXVECTOR3 eye = renderer_.eye;
  const D3DXMATRIX view = renderer_.view;
  const auto mouse = [&](UINT message, int x, int y) {
    SendMessageW(window_, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  };
  struct Case {
    const char *label;
    std::vector<POINT> moves;
  } cases[] = {
      {"a move at the press point", {{100, 100}}},
      {"away and back", {{130, 120}, {100, 100}}},
      {"in small steps round a square", {{101, 100}, {101, 101}, {100, 101}, {100, 100}}},
      {"far past the pole and back", {{100, -500}, {100, 100}}},
  };
  for (const Case &c : cases) {
    log_.calls.clear();
    mouse(WM_LBUTTONDOWN, 100, 100);
    for (const POINT &p : c.moves) mouse(WM_MOUSEMOVE, p.x, p.y);
    mouse(WM_LBUTTONUP, 100, 100);
    EXPECT_EQ(std::memcmp(&renderer_.eye, &eye, sizeof eye), 0) << c.label;
    EXPECT_EQ(std::memcmp(&renderer_.view, &view, sizeof view), 0) << c.label;
    if (c.moves.size() == 1) {
      EXPECT_TRUE(log_.startingWith("SetTransform").empty()) << c.label << ": the device is not even told";
    }
  }
  // A drag that ends elsewhere does turn the view.
  mouse(WM_LBUTTONDOWN, 100, 100);
  mouse(WM_MOUSEMOVE, 140, 100);
  mouse(WM_LBUTTONUP, 140, 100);
  EXPECT_NE(std::memcmp(&renderer_.eye, &eye, sizeof eye), 0);
}

}  // namespace
