// Encoding and checking of the layer's compiled-shader format (see shader_code.h).
#include "shader_code.h"

#include <cstring>

namespace glintwork {
namespace {

// Header words, in order.
enum : uint32_t {
  // Word indices of the header. kHeaderWords, the count of them, is also where the GLSL text
  // begins: byte offset kHeaderWords * 4 = 40.
  kMagic,
  kVersion,
  kTotalBytes,
  kGlslOffset,
  kGlslBytes,
  kInputOffset,
  kInputCount,
  kConstantOffset,
  kConstantCount,
  kBlockBytes,
  kHeaderWords
};
// Words per entry of the input table (usage, usageIndex) and of the constant table (the five
// ConstantSlot fields in declaration order). encodeShaderCode and decodeShaderCode must agree on
// both.
constexpr uint32_t kInputWords = 2;
constexpr uint32_t kConstantWords = 5;

// Accepts a vertex-profile token (high word 0xFFFE, as isVertexShader tests) or a pixel one
// (0xFFFF) with a major version of 1 to 3. The minor byte is not checked.
bool knownVersion(uint32_t version) {
  const uint32_t kind = version & 0xFFFF0000u;
  const uint32_t major = (version >> 8) & 0xFF;
  return (kind == 0xFFFE0000u || kind == 0xFFFF0000u) && major >= 1 && major <= 3;
}

}  // namespace

std::vector<uint32_t> encodeShaderCode(const ShaderCode &code) {
  // The size counts the terminating NUL, and the text is padded to whole words. For example, 10
  // characters give 11 bytes in 3 words, so the input table starts at byte 40 + 12 = 52.
  const uint32_t glslBytes = static_cast<uint32_t>(code.glsl.size() + 1);
  const uint32_t glslWords = (glslBytes + 3) / 4;
  std::vector<uint32_t> words(kHeaderWords);
  words[kMagic] = kShaderCodeMagic;
  words[kVersion] = code.version;
  words[kGlslOffset] = kHeaderWords * 4;
  words[kGlslBytes] = glslBytes;
  // The zero fill pads the last word. The memcpy that follows needs these words to exist already,
  // since it writes the text and its NUL past the header.
  words.resize(kHeaderWords + glslWords, 0);
  std::memcpy(&words[kHeaderWords], code.glsl.c_str(), glslBytes);
  // Each table offset is the byte size of the stream so far, taken just before that table is
  // appended. The order of these steps therefore fixes the layout.
  words[kInputOffset] = static_cast<uint32_t>(words.size() * 4);
  words[kInputCount] = static_cast<uint32_t>(code.inputs.size());
  for (const ShaderInput &input : code.inputs) {
    words.push_back(input.usage);
    words.push_back(input.usageIndex);
  }
  words[kConstantOffset] = static_cast<uint32_t>(words.size() * 4);
  words[kConstantCount] = static_cast<uint32_t>(code.constants.size());
  for (const ConstantSlot &slot : code.constants) {
    words.push_back(slot.firstRegister);
    words.push_back(slot.registerCount);
    words.push_back(slot.blockOffset);
    words.push_back(slot.registerStride);
    words.push_back(slot.bytesPerRegister);
  }
  words[kBlockBytes] = code.blockBytes;
  words[kTotalBytes] = static_cast<uint32_t>(words.size() * 4);
  return words;
}

// Returns the announced size without checking it against the contents; only decodeShaderCode does
// that.
uint32_t shaderCodeBytes(const uint32_t *words) {
  if (!words || words[kMagic] != kShaderCodeMagic) return 0;
  return words[kTotalBytes];
}

bool decodeShaderCode(const uint32_t *words, ShaderCode *code, std::string *whyNot) {
  auto fail = [&](const char *reason) {
    *whyNot = reason;
    return false;
  };
  if (!words) return fail("no code");
  if (words[kMagic] != kShaderCodeMagic) return fail("not code from this layer's D3DXCompileShader");
  const uint32_t total = words[kTotalBytes];
  // Every later offset check is bounded by total, so total is checked first. It must cover at
  // least the header, stay within kShaderCodeMaxBytes and be a whole number of words.
  if (total < kHeaderWords * 4 || total > kShaderCodeMaxBytes || total % 4 != 0) return fail("bad code size");
  if (!knownVersion(words[kVersion])) return fail("unknown shader version");
  // A region is inside when it is word-aligned, starts after the header and ends within total. The
  // sum is taken in 64 bits, so a huge offset or count cannot wrap around past the check.
  auto inside = [&](uint32_t offset, uint64_t bytes) {
    return offset % 4 == 0 && offset >= kHeaderWords * 4 && offset + bytes <= total;
  };
  const uint32_t glslOffset = words[kGlslOffset], glslBytes = words[kGlslBytes];
  if (glslBytes == 0 || !inside(glslOffset, glslBytes)) return fail("GLSL text outside the code");
  const char *glsl = reinterpret_cast<const char *>(words) + glslOffset;
  // The last byte must be NUL and strlen must reach exactly that byte, which also refuses a NUL
  // inside the text.
  if (glsl[glslBytes - 1] != '\0' || std::strlen(glsl) != glslBytes - 1)
    return fail("GLSL text not terminated");
  const uint32_t inputCount = words[kInputCount], constantCount = words[kConstantCount];
  if (!inside(words[kInputOffset], uint64_t(inputCount) * kInputWords * 4))
    return fail("input table outside the code");
  if (!inside(words[kConstantOffset], uint64_t(constantCount) * kConstantWords * 4))
    return fail("constant table outside the code");
  const uint32_t blockBytes = words[kBlockBytes];
  if (blockBytes > 65536) return fail("constant block too large");

  ShaderCode result;
  result.version = words[kVersion];
  result.glsl.assign(glsl, glslBytes - 1);
  result.blockBytes = blockBytes;
  const uint32_t *input = words + words[kInputOffset] / 4;
  for (uint32_t i = 0; i < inputCount; ++i, input += kInputWords) {
    // The usage must be a D3DDECLUSAGE value (at most 13) and the index at most 15, the same
    // limits CreateVertexDeclaration applies.
    if (input[0] > 13 || input[1] > 15) return fail("bad vertex input");
    result.inputs.push_back({input[0], input[1]});
  }
  const uint32_t *slot = words + words[kConstantOffset] / 4;
  for (uint32_t i = 0; i < constantCount; ++i, slot += kConstantWords) {
    ConstantSlot s{slot[0], slot[1], slot[2], slot[3], slot[4]};
    // This is where the last register's bytes end. For example, firstRegister 4, registerCount 4,
    // blockOffset 64, registerStride 16 and bytesPerRegister 16 give 64 + 3 * 16 + 16 = 128, so
    // blockBytes must be at least 128, and 4 + 4 must not pass 256.
    const uint64_t end = uint64_t(s.blockOffset) +
                         uint64_t(s.registerCount ? s.registerCount - 1 : 0) * s.registerStride +
                         s.bytesPerRegister;
    if (s.bytesPerRegister > 16 || s.registerCount == 0 ||
        uint64_t(s.firstRegister) + s.registerCount > 256 || end > blockBytes)
      return fail("constant slot outside the constant block");
    result.constants.push_back(s);
  }
  *code = std::move(result);
  return true;
}

std::string vertexStageGlsl(const std::string &glsl) {
  // The shader's main is renamed by the preprocessor, so its text stays as written;
  // the directive goes after the #version line, which must come first.
  size_t at = 0;
  // Only a #version line at the very start is kept ahead of the define. When there is no newline,
  // the whole text is that line and a newline is added after it.
  if (glsl.compare(0, 8, "#version") == 0) {
    at = glsl.find('\n');
    at = at == std::string::npos ? glsl.size() : at + 1;
  }
  std::string stage = glsl.substr(0, at);
  if (!stage.empty() && stage.back() != '\n') stage += '\n';
  stage += "#define main gw_shader_main\n";
  stage.append(glsl, at, std::string::npos);
  // The wrapper main calls the renamed main, then adds the pixel offset scaled by w, and ends with
  // the clip-depth line, which acts only when kClipDepthMacro is defined.
  stage += std::string("\n#undef main\nuniform vec2 ") + kPixelOffsetUniform +
           ";\nvoid main() {\n  gw_shader_main();\n  gl_Position.xy += " + kPixelOffsetUniform +
           " * gl_Position.w;\n" + kClipDepthLine + "}\n";
  return stage;
}

std::string esslFromGlsl(const std::string &glsl) {
  size_t body = 0;
  // The original version line is dropped rather than kept, because the replacement #version must
  // be the first line.
  if (glsl.compare(0, 8, "#version") == 0) {
    body = glsl.find('\n');
    body = body == std::string::npos ? glsl.size() : body + 1;
  }
  return std::string("#version 300 es\nprecision highp float;\nprecision highp int;\n#define ") +
         kClipDepthMacro + " 1\n" + glsl.substr(body);
}

// For example, usage 5 with index 1 gives gw_in_5_1, and varyingName gives gw_var_5_1 for the same
// pair; this is how the names of the two stages meet.
std::string vertexInputName(uint32_t usage, uint32_t usageIndex) {
  return "gw_in_" + std::to_string(usage) + "_" + std::to_string(usageIndex);
}

std::string varyingName(uint32_t usage, uint32_t usageIndex) {
  return "gw_var_" + std::to_string(usage) + "_" + std::to_string(usageIndex);
}

std::string colorOutputName(uint32_t index) { return "gw_out_" + std::to_string(index); }

}  // namespace glintwork
