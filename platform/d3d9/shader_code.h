// The layer's own compiled-shader format: what D3DXCompileShader produces and what
// CreateVertexShader / CreatePixelShader accept. A little-endian DWORD stream that
// starts with a header giving its total size (Direct3D passes the code without a
// length), then GLSL 330 source, the vertex inputs by usage, and how each float4
// constant register lands in the shader's constant block.
//
// Names in the GLSL are fixed by usage so the two stages and the device agree without
// looking at declaration order: vertex inputs gw_in_<usage>_<index>, values passed
// from vertex to pixel shader gw_var_<usage>_<index>, colour outputs gw_out_<index>
// (at location <index>), constant blocks GwVertexConstants / GwPixelConstants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glintwork {

constexpr uint32_t kShaderCodeMagic = 0x48535747;  // "GWSH"
constexpr uint32_t kShaderCodeMaxBytes = 16u << 20;
constexpr const char *kVertexConstantBlock = "GwVertexConstants";
constexpr const char *kPixelConstantBlock = "GwPixelConstants";
// The clip-space offset (x, y) of half a pixel of the viewport that every vertex
// stage adds to its position, times w (see vertexStageGlsl).
constexpr const char *kPixelOffsetUniform = "gw_pixel_offset";

struct ShaderInput {
  uint32_t usage;  // D3DDECLUSAGE
  uint32_t usageIndex;
};

// Registers firstRegister .. firstRegister + registerCount - 1 are copied to the
// constant block: register k goes to blockOffset + k * registerStride, bytesPerRegister
// bytes of it (4 for a scalar, 16 for a float4 or a matrix row).
struct ConstantSlot {
  uint32_t firstRegister;
  uint32_t registerCount;
  uint32_t blockOffset;
  uint32_t registerStride;
  uint32_t bytesPerRegister;
};

struct ShaderCode {
  uint32_t version = 0;  // D3DVS_VERSION / D3DPS_VERSION of the profile
  std::string glsl;
  std::vector<ShaderInput> inputs;
  std::vector<ConstantSlot> constants;
  uint32_t blockBytes = 0;  // 0: the shader has no constant block

  bool isVertexShader() const { return (version & 0xFFFF0000u) == 0xFFFE0000u; }
};

// The DWORD stream of the code.
std::vector<uint32_t> encodeShaderCode(const ShaderCode &code);
// Reads and checks a stream; on failure says why in *whyNot.
bool decodeShaderCode(const uint32_t *words, ShaderCode *code, std::string *whyNot);
// Total size in bytes announced by a stream's header, 0 when it is not one.
uint32_t shaderCodeBytes(const uint32_t *words);

// A vertex shader's GLSL as the device compiles it: Direct3D puts pixel centres on
// integer window coordinates and GL on half-integers, so after the shader's own main
// the stage moves its position by kPixelOffsetUniform (half a pixel right and down).
std::string vertexStageGlsl(const std::string &glsl);

// Defined in a vertex stage compiled for a context whose clip z runs from -1 to 1
// (OpenGL ES has no glClipControl): the stage then maps Direct3D's [0, w] onto it.
inline constexpr const char kClipDepthMacro[] = "GW_CLIP_Z_MINUS_ONE_TO_ONE";
// The line every vertex stage ends its main with, after the pixel offset.
inline constexpr const char kClipDepthLine[] =
    "#ifdef GW_CLIP_Z_MINUS_ONE_TO_ONE\n  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n#endif\n";

// GLSL 3.30 as OpenGL ES 3.0 takes it: "#version 300 es" in place of the version
// line, default precisions (high) for floats and integers, and the clip-depth macro
// defined.
std::string esslFromGlsl(const std::string &glsl);

// GLSL names of the inputs and outputs.
std::string vertexInputName(uint32_t usage, uint32_t usageIndex);
std::string varyingName(uint32_t usage, uint32_t usageIndex);
std::string colorOutputName(uint32_t index);

}  // namespace glintwork
