// createShaders with the real compiler and the recording device: the declaration,
// both programs bound, the handles, the terms' start values, and the order in which
// failures stop set-up; and reloadShaders: the new pair with each term's current
// value, or the running pair kept with the compiler's messages.
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "recording_device.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

const char *const warningVertexProgram =
    "float4x4 matWorldViewProj;\n"
    "float4 Main(float4 p : POSITION) : POSITION {\n  [unknownattribute] return mul(p, "
    "matWorldViewProj);\n}\n";
const char *const brokenProgram = "float4 Main(float4 p : POSITION) : POSITION {\n  return p\n}\n";

// Each test runs in its own working directory, and the programs are read from hlsl/ relative to
// it, so a test can overwrite or delete a source without touching the build's copies.
class ShadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recorded before any change of directory, so that freshDirectory and TearDown can always
    // return to it.
    previous_ = fs::current_path();
    freshDirectory();
  }
  // An empty working directory holding only hlsl/ with the real program sources.
  void freshDirectory() {
    // Steps back out first, so the directory about to be removed is never the current one,
    // including on a second call from a loop.
    fs::current_path(previous_);
    // The test's name keeps concurrent or earlier tests from sharing a directory.
    directory_ =
        fs::temp_directory_path() /
        (std::string("glintwork-shaders-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run or the previous loop case left behind.
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "hlsl");
    fs::copy(fs::path(GLINTWORK_HLSL_DIR) / "blinnphong.vsh", directory_ / "hlsl" / "blinnphong.vsh");
    fs::copy(fs::path(GLINTWORK_HLSL_DIR) / "blinnphong.psh", directory_ / "hlsl" / "blinnphong.psh");
    fs::current_path(directory_);
    // Must run before `renderer_ = {}`: resetting the renderer first would drop the previous
    // case's tables without releasing them.
    releaseTables();
    log_.calls.clear();
    // Faults are cleared so that one case's refusal does not carry into the next case.
    device_.faults = {};
    renderer_ = {};
    // The renderer is zeroed, leaving every handle and table null, and then pointed back at the
    // recording device.
    renderer_.device = &device_;
  }
  void releaseTables() {
    // The null checks cover cases in which set-up failed before a table was made.
    if (renderer_.vsConstants != nullptr) renderer_.vsConstants->Release();
    if (renderer_.psConstants != nullptr) renderer_.psConstants->Release();
  }
  // Releases the tables, then leaves the directory before deleting it.
  void TearDown() override {
    releaseTables();
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  // Truncates, so the new text replaces the copied source entirely.
  static void write(const char *path, const char *text) { std::ofstream(path, std::ios::trunc) << text; }

  CallLog log_;
  RecordingDevice device_{&log_};
  Renderer renderer_ = {};
  fs::path previous_, directory_;
};

TEST_F(ShadersTest, CreatesAndBindsBothProgramsAndStartsTheTermsAtOpaqueBlack) {
  ASSERT_TRUE(createShaders(renderer_));
  // Expected order: the declaration is created, bound and released at once, and the vertex shader
  // is created and bound before the pixel shader is created.
  const Calls created = {
      "CreateVertexDeclaration("
      "{0 0 D3DDECLTYPE_FLOAT3 D3DDECLMETHOD_DEFAULT D3DDECLUSAGE_POSITION 0}"
      "{0 12 D3DDECLTYPE_FLOAT3 D3DDECLMETHOD_DEFAULT D3DDECLUSAGE_NORMAL 0}"
      "D3DDECL_END())",
      "SetVertexDeclaration(decl0)",
      "Release(decl0)",
      "CreateVertexShader(code)",
      "SetVertexShader(vs0)",
      "CreatePixelShader(code)",
      "SetPixelShader(ps0)"};
  // Only this prefix is compared; the constant uploads that follow are checked separately.
  ASSERT_GE(log_.calls.size(), created.size());
  EXPECT_EQ(Calls(log_.calls.begin(), log_.calls.begin() + created.size()), created);
  // Each pixel constant starts with the colour itself, (0, 0, 0, 1).
  EXPECT_EQ(log_.startingWith("SetPixelShaderConstantF"),
            (Calls{"SetPixelShaderConstantF(0, 0 0 0 1)", "SetPixelShaderConstantF(1, 0 0 0 1)",
                   "SetPixelShaderConstantF(2, 0 0 0 1)"}));
  // Every handle must have been found in its table; a null one would mean a name missing from the
  // program.
  for (D3DXHANDLE handle :
       {renderer_.hWorldViewProj, renderer_.hWorld, renderer_.hEyePosition, renderer_.hLightDir,
        renderer_.hTermIC[0], renderer_.hTermIC[1], renderer_.hTermIC[2]}) {
    EXPECT_NE(handle, nullptr);
  }
  // The intensity starts at 0, yet the registers above hold the colour itself, 0 0 0 1, and not 0
  // × colour = 0 0 0 0.
  for (int term = 0; term < termCount; ++term) {
    EXPECT_EQ(renderer_.termIntensity[term], 0.0f);
    EXPECT_EQ(formatFloats(&renderer_.termColor[term].x, 4), "0 0 0 1");
  }
}

TEST_F(ShadersTest, AnyMessageOrFailureStopsSetUpAndAFailedVertexProgramSkipsThePixelProgram) {
  struct Case {
    const char *label;
    const char *file;
    const char *text;
    DeviceFaults faults;
    bool vertexCreated;
  };
  // Each fault set turns on at most one refusal; `none` leaves all of them off.
  DeviceFaults none, declaration, vertexObject, pixelObject;
  declaration.createDeclaration = true;
  vertexObject.createVertexShader = true;
  pixelObject.createPixelShader = true;
  // The cases are ordered by where set-up stops; vertexCreated is true only when the failure comes
  // after the vertex shader was made and bound.
  const Case cases[] = {
      {"vertex program with only a warning", "hlsl/blinnphong.vsh", warningVertexProgram, none, false},
      {"vertex program that does not compile", "hlsl/blinnphong.vsh", brokenProgram, none, false},
      {"vertex program missing", "hlsl/blinnphong.vsh", nullptr, none, false},
      {"declaration refused", nullptr, nullptr, declaration, false},
      {"vertex shader object refused", nullptr, nullptr, vertexObject, false},
      {"pixel program that does not compile", "hlsl/blinnphong.psh", brokenProgram, none, true},
      {"pixel shader object refused", nullptr, nullptr, pixelObject, true},
  };
  for (const Case &c : cases) {
    freshDirectory();
    // A text replaces the file; a file name with no text deletes the file, giving the
    // missing-program case.
    if (c.file != nullptr && c.text != nullptr) write(c.file, c.text);
    if (c.file != nullptr && c.text == nullptr) fs::remove(c.file);
    device_.faults = c.faults;
    EXPECT_FALSE(createShaders(renderer_)) << c.label;
    // Counts binds of a created vertex shader: one only if set-up got past the vertex stage.
    EXPECT_EQ(log_.startingWith("SetVertexShader(vs").size(), c.vertexCreated ? 1u : 0u) << c.label;
    EXPECT_TRUE(log_.startingWith("SetPixelShader").empty()) << c.label;
    if (!c.vertexCreated) {
      // psConstants is still null from the reset in freshDirectory, so the pixel program never
      // reached the compiler.
      EXPECT_EQ(renderer_.psConstants, nullptr) << c.label << ": the pixel program is never compiled";
    }
  }
}

// The pixel program with its constants declared the other way round, so they land
// in other registers than the program of the build puts them in.
const char *const reorderedPixelProgram =
    "float4 specularIC;\nfloat4 diffuseIC;\nfloat4 ambientIC;\n"
    "float4 Main(float3 n : TEXCOORD0) : COLOR {\n"
    "  return float4(specularIC.rgb + diffuseIC.rgb * n.x + ambientIC.rgb, 1.0);\n}\n";

// The value the device holds in the register of `constant` of `table`.
std::string registerValue(const RecordingDevice &device, ID3DXConstantTable *table, D3DXHANDLE constant) {
  // Looks up the register the table assigns to the constant and reads what the device holds there,
  // so the check is independent of which register that is.
  D3DXCONSTANT_DESC desc;
  UINT count = 1;
  // A null handle or a failed lookup gives a string that no expected value matches.
  if (constant == nullptr || FAILED(table->GetConstantDesc(constant, &desc, &count))) return "no register";
  return formatFloats(device.pixelConstants[desc.RegisterIndex], 4);
}

TEST_F(ShadersTest, ReloadPutsTheNewPairInPlaceAndSendsEachTermsCurrentValueToItsNewRegister) {
  ASSERT_TRUE(createShaders(renderer_));
  // Diffuse becomes 0.5 × (1, 0.5, 0.25, 1) = 0.5 0.25 0.125 0.5, the value checked below.
  setTermIntensity(renderer_, IlluminationTerm::Diffuse, 0.5f);
  setTermColor(renderer_, IlluminationTerm::Diffuse, 1.0f, 0.5f, 0.25f);
  // Specular at intensity 0 gives 0 × (1, 1, 1, 1) = 0 0 0 0.
  setTermColor(renderer_, IlluminationTerm::Specular, 1.0f, 1.0f, 1.0f);  // still at intensity 0
  write("hlsl/blinnphong.psh", reorderedPixelProgram);
  ID3DXConstantTable *oldPixelTable = renderer_.psConstants;
  // The extra reference keeps the old table alive after reload releases it, so that its registers
  // can be compared.
  oldPixelTable->AddRef();  // kept to compare registers; the renderer lets it go
  // From here on, the log holds only the reload's calls.
  log_.calls.clear();

  std::string messages;
  ASSERT_TRUE(reloadShaders(renderer_, messages));
  EXPECT_EQ(messages, "");
  // Index 1 is the second object the device created, the one made by the reload.
  EXPECT_EQ(renderer_.vertexShader, device_.vertexShaders.at(1).get());
  EXPECT_EQ(renderer_.pixelShader, device_.pixelShaders.at(1).get());
  EXPECT_NE(renderer_.psConstants, oldPixelTable);
  for (const char *call :
       {"CreateVertexShader(code)", "CreatePixelShader(code)", "Release(vs0)", "Release(ps0)"}) {
    EXPECT_EQ(log_.startingWith(call).size(), 1u) << call;
  }
  // The frame binds the pair; the rebuild binds nothing.
  EXPECT_TRUE(log_.startingWith("SetVertexShader(").empty());
  EXPECT_TRUE(log_.startingWith("SetPixelShader(").empty());

  // Ambient was never changed: it keeps its colour itself. The others carry intensity x colour.
  ID3DXConstantTable *table = renderer_.psConstants;
  // Ambient still shows its starting value, colour alone, while the others are re-sent as
  // intensity × colour.
  EXPECT_EQ(registerValue(device_, table, renderer_.hTermIC[0]), "0 0 0 1");
  EXPECT_EQ(registerValue(device_, table, renderer_.hTermIC[1]), "0.5 0.25 0.125 0.5");
  EXPECT_EQ(registerValue(device_, table, renderer_.hTermIC[2]), "0 0 0 0");
  D3DXCONSTANT_DESC before, after;
  UINT count = 1;
  // The old table is queried by name because the renderer's handles now belong to the new table.
  ASSERT_TRUE(SUCCEEDED(oldPixelTable->GetConstantDesc(
      oldPixelTable->GetConstantByName(nullptr, "specularIC"), &before, &count)));
  ASSERT_TRUE(SUCCEEDED(table->GetConstantDesc(renderer_.hTermIC[2], &after, &count)));
  // If the registers did not move, the checks above could pass even with values sent to the old
  // positions.
  EXPECT_NE(before.RegisterIndex, after.RegisterIndex) << "the test needs the constants to move";
  oldPixelTable->Release();

  // The vertex handles are the new table's: the next frame's settings reach the program.
  D3DXCONSTANT_DESC eye;
  // A successful lookup shows that hEyePosition belongs to the new vertex table.
  EXPECT_TRUE(SUCCEEDED(renderer_.vsConstants->GetConstantDesc(renderer_.hEyePosition, &eye, &count)));
}

TEST_F(ShadersTest, AFailedReloadKeepsTheRunningPairAndReportsEveryMessage) {
  struct Case {
    const char *label;
    const char *vertexText;  // null: the file of the build; "" : no file at all
    const char *pixelText;
    DeviceFaults faults;
    std::vector<std::string> reported;
  };
  DeviceFaults none, vertexObject, pixelObject;
  vertexObject.createVertexShader = true;
  pixelObject.createPixelShader = true;
  // Each expected string only has to occur somewhere in messages; where both programs fail, both
  // reports must appear.
  const Case cases[] = {
      {"vertex program that does not compile",
       brokenProgram,
       nullptr,
       none,
       {"hlsl\\blinnphong.vsh(3,1): error"}},
      {"both programs broken, both reported",
       brokenProgram,
       brokenProgram,
       none,
       {"hlsl\\blinnphong.vsh(3,1): error", "hlsl\\blinnphong.psh(3,1): error"}},
      {"vertex program with only a warning",
       warningVertexProgram,
       nullptr,
       none,
       {"hlsl\\blinnphong.vsh(", "warning"}},
      {"pixel program missing", nullptr, "", none, {"hlsl\\blinnphong.psh"}},
      {"vertex shader object refused",
       nullptr,
       nullptr,
       vertexObject,
       {"CreateVertexShader failed (0x8876086C)"}},
      {"pixel shader object refused",
       nullptr,
       nullptr,
       pixelObject,
       {"CreatePixelShader failed (0x8876086C)"}},
  };
  for (const Case &c : cases) {
    freshDirectory();
    // Each case starts from a successful set-up, so there is a running pair to keep.
    ASSERT_TRUE(createShaders(renderer_)) << c.label;
    // A change that a failed reload must not re-send: any SetPixelShaderConstantF after the log is
    // cleared would show up.
    setTermIntensity(renderer_, IlluminationTerm::Ambient, 0.25f);
    // A copy of the whole renderer, so pointers and handles can be compared after the attempt.
    const Renderer before = renderer_;
    // The name the device will give the next vertex shader, the one the reload creates. After one
    // set-up, vertexShaders.size() is 1, giving "Release(vs1)".
    const std::string madeNow = "Release(vs" + std::to_string(device_.vertexShaders.size()) + ")";
    // Null keeps the build's file, an empty string deletes the file, and any other text replaces
    // it.
    if (c.vertexText != nullptr && *c.vertexText) write("hlsl/blinnphong.vsh", c.vertexText);
    if (c.vertexText != nullptr && !*c.vertexText) fs::remove("hlsl/blinnphong.vsh");
    if (c.pixelText != nullptr && *c.pixelText) write("hlsl/blinnphong.psh", c.pixelText);
    if (c.pixelText != nullptr && !*c.pixelText) fs::remove("hlsl/blinnphong.psh");
    device_.faults = c.faults;
    log_.calls.clear();

    // Prefilled to show that reload appends its messages instead of replacing the string.
    std::string messages = "left as it was\n";
    EXPECT_FALSE(reloadShaders(renderer_, messages)) << c.label;
    // 15 is the length of "left as it was\n".
    ASSERT_EQ(messages.compare(0, 15, "left as it was\n"), 0) << c.label << ": messages are added";
    for (const std::string &part : c.reported) {
      EXPECT_NE(messages.find(part), std::string::npos) << c.label << ": " << part << " in\n" << messages;
    }
    EXPECT_EQ(messages.back(), '\n') << c.label;
    EXPECT_EQ(renderer_.vertexShader, before.vertexShader) << c.label;
    EXPECT_EQ(renderer_.pixelShader, before.pixelShader) << c.label;
    EXPECT_EQ(renderer_.vsConstants, before.vsConstants) << c.label;
    EXPECT_EQ(renderer_.psConstants, before.psConstants) << c.label;
    EXPECT_EQ(renderer_.hTermIC[0], before.hTermIC[0]) << c.label;
    EXPECT_EQ(renderer_.hEyePosition, before.hEyePosition) << c.label;
    // The running pair is never released by a failed attempt.
    EXPECT_TRUE(log_.startingWith("Release(vs0)").empty()) << c.label;
    EXPECT_TRUE(log_.startingWith("Release(ps0)").empty()) << c.label;
    EXPECT_TRUE(log_.startingWith("SetPixelShaderConstantF").empty())
        << c.label << ": nothing on the device changes";
    // What the attempt made, it let go.
    if (c.faults.createPixelShader) {
      // Only when the pixel object is refused has a new vertex shader been made, and it must be
      // released exactly once.
      EXPECT_EQ(log_.startingWith(madeNow).size(), 1u) << c.label;
    }
  }
}

}  // namespace
