// Drawing: the built-in program that stands in for the fixed-function pipeline
// (world x view x projection, and with lighting on the colour the default material
// gives without lights, the ambient state times a black material, else the vertex
// colour or white), linking the bound shader pair, binding vertex inputs by usage,
// Direct3D's checks of an indexed draw, and DrawIndexedPrimitive. Every vertex stage
// ends by moving its position half a pixel of the viewport right and down, so the same
// vertices cover the same pixels as with Direct3D's pixel centres on integer
// coordinates.
#include <algorithm>
#include <cstring>

#include "objects.h"

namespace glintwork {
namespace {

// Vertex-array attribute locations the device switches on and off, one bit each of
// enabledAttributes_.
constexpr GLint kMaxAttributes = 32;

const char *const kFixedVertex = R"(#version 330
uniform mat4 gw_world_view_proj;
uniform vec4 gw_color;
uniform bool gw_use_vertex_color;
uniform vec2 gw_pixel_offset;
in vec3 gw_in_0_0;
in vec4 gw_in_10_0;
out vec4 gw_var_10_0;
void main() {
  gl_Position = gw_world_view_proj * vec4(gw_in_0_0, 1.0);
  gl_Position.xy += gw_pixel_offset * gl_Position.w;
  gw_var_10_0 = gw_use_vertex_color ? gw_in_10_0 : gw_color;
#ifdef GW_CLIP_Z_MINUS_ONE_TO_ONE
  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
}
)";

const char *const kFixedPixel = R"(#version 330
in vec4 gw_var_10_0;
layout(location = 0) out vec4 gw_out_0;
void main() { gw_out_0 = gw_var_10_0; }
)";

// The pixel stage when only a vertex shader is bound: every pixel white.
const char *const kPassPixel = R"(#version 330
layout(location = 0) out vec4 gw_out_0;
void main() { gw_out_0 = vec4(1.0); }
)";

UINT indexCountOf(D3DPRIMITIVETYPE type, UINT primitives, GLenum *mode) {
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS; return primitives;
    case D3DPT_LINELIST: *mode = GL_LINES; return primitives * 2;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; return primitives + 1;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; return primitives * 3;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; return primitives + 2;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; return primitives + 2;
    default: return 0;
  }
}

}  // namespace

bool Device::buildFixedFunction() {
  std::string log;
  GLuint vs = compileGlsl(GL_VERTEX_SHADER, kFixedVertex, &log);
  GLuint ps = vs ? compileGlsl(GL_FRAGMENT_SHADER, kFixedPixel, &log) : 0;
  GLuint program = vs && ps ? linkProgram(vs, ps, &log) : 0;
  if (vs) glDeleteShader(vs);
  if (ps) glDeleteShader(ps);
  if (!program) {
    diag(Module::D3D9, "CreateDevice", "the fixed-function stand-in failed to build: %s", log.c_str());
    return false;
  }
  fixedFunction_.gl = program;
  fixedFunction_.inputs = {{D3DDECLUSAGE_POSITION, 0, glGetAttribLocation(program, "gw_in_0_0")},
                           {D3DDECLUSAGE_COLOR, 0, glGetAttribLocation(program, "gw_in_10_0")}};
  fixedFunction_.worldViewProj = glGetUniformLocation(program, "gw_world_view_proj");
  fixedFunction_.color = glGetUniformLocation(program, "gw_color");
  fixedFunction_.useVertexColor = glGetUniformLocation(program, "gw_use_vertex_color");
  fixedFunction_.pixelOffset = glGetUniformLocation(program, kPixelOffsetUniform);
  return true;
}

const Program *Device::programFor(std::string *whyNot) {
  if (!vertexShader_) {
    if (pixelShader_) {
      *whyNot = "a pixel shader without a vertex shader is not supported";
      return nullptr;
    }
    return &fixedFunction_;
  }
  const auto key = std::make_pair(static_cast<const ShaderBase *>(vertexShader_),
                                  static_cast<const ShaderBase *>(pixelShader_));
  auto found = programs_.find(key);
  if (found != programs_.end()) return found->second.gl ? &found->second : nullptr;
  Program program;
  GLuint pixel = pixelShader_ ? pixelShader_->gl() : compileGlsl(GL_FRAGMENT_SHADER, kPassPixel, whyNot);
  program.gl = pixel ? linkProgram(vertexShader_->gl(), pixel, whyNot) : 0;
  if (!pixelShader_ && pixel) glDeleteShader(pixel);
  if (program.gl) {
    for (const ShaderInput &input : vertexShader_->code().inputs)
      program.inputs.push_back(
          {input.usage, input.usageIndex,
           glGetAttribLocation(program.gl, vertexInputName(input.usage, input.usageIndex).c_str())});
    program.pixelOffset = glGetUniformLocation(program.gl, kPixelOffsetUniform);
    const GLuint vsBlock = glGetUniformBlockIndex(program.gl, kVertexConstantBlock);
    if (vsBlock != GL_INVALID_INDEX) glUniformBlockBinding(program.gl, vsBlock, 0);
    const GLuint psBlock = glGetUniformBlockIndex(program.gl, kPixelConstantBlock);
    if (psBlock != GL_INVALID_INDEX) glUniformBlockBinding(program.gl, psBlock, 1);
  } else {
    diag(Module::D3D9, "DrawIndexedPrimitive", "the shader pair does not link: %s", whyNot->c_str());
  }
  Program &stored = programs_[key] = program;
  return stored.gl ? &stored : nullptr;
}

HRESULT Device::bindVertexInputs(const Program &program, INT baseVertex, std::string *whyNot) {
  uint32_t enabled = 0;
  for (const Program::Input &input : program.inputs) {
    if (input.location < 0 || input.location >= kMaxAttributes) continue;
    const D3DVERTEXELEMENT9 *element = nullptr;
    for (const D3DVERTEXELEMENT9 &e : declaration_->elements())
      if (e.Usage == input.usage && e.UsageIndex == input.usageIndex) element = &e;
    if (!element) {
      // An input the declaration does not feed reads (0, 0, 0, 1).
      glVertexAttrib4f(input.location, 0.0f, 0.0f, 0.0f, 1.0f);
      continue;
    }
    const Stream &stream = streams_[element->Stream];
    if (!stream.buffer || !stream.buffer->gl()) {
      *whyNot = "stream " + std::to_string(element->Stream) + " has no vertex buffer";
      return D3DERR_INVALIDCALL;
    }
    AttribFormat format;
    attribFormat(element->Type, &format);
    glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->gl());
    glEnableVertexAttribArray(input.location);
    enabled |= 1u << input.location;
    glVertexAttribPointer(input.location, format.size, format.type, format.normalized, stream.stride,
                          reinterpret_cast<const void *>(uintptr_t(stream.offset) + element->Offset +
                                                         uintptr_t(baseVertex) * stream.stride));
  }
  // Inputs of an earlier program stay off, so nothing reads buffers this draw does not name.
  for (GLuint location = 0; location < GLuint(kMaxAttributes); ++location)
    if ((enabledAttributes_ & ~enabled) & (1u << location)) glDisableVertexAttribArray(location);
  enabledAttributes_ = enabled;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return D3D_OK;
}

void Device::fixedFunctionUniforms(const Program &program) {
  D3DMATRIX product = transforms_[D3DTS_WORLD], temp;
  auto multiply = [](const D3DMATRIX &a, const D3DMATRIX &b, D3DMATRIX *out) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        out->m[r][c] =
            a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
  };
  multiply(product, transforms_[D3DTS_VIEW], &temp);
  multiply(temp, transforms_[D3DTS_PROJECTION], &product);
  // Row vectors: GL reading the row-major array as columns gives the transpose, so
  // M * v in GLSL is v × M.
  glUniformMatrix4fv(program.worldViewProj, 1, GL_FALSE, &product._11);
  bool vertexColor = false;
  for (const D3DVERTEXELEMENT9 &e : declaration_->elements())
    if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0) vertexColor = true;
  if (renderStates_[D3DRS_LIGHTING]) {
    // No lights, the default material (all zero): ambient × 0 + emissive 0, alpha 0.
    glUniform1i(program.useVertexColor, 0);
    glUniform4f(program.color, 0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    glUniform1i(program.useVertexColor, vertexColor ? 1 : 0);
    glUniform4f(program.color, 1.0f, 1.0f, 1.0f, 1.0f);
  }
}

// Direct3D's checks of an indexed draw against what is bound: the indices it reads
// lie in the buffer and in the range the call announces, and every vertex they reach
// (after BaseVertexIndex) lies inside every stream the declaration reads.
HRESULT Device::checkIndexedDraw(const IndexedDraw &draw, UINT minVertexIndex, UINT numVertices) {
  if (!indices_ || !declaration_ || !indices_->gl()) return D3DERR_INVALIDCALL;
  if (uint64_t(draw.startIndex) + draw.count > indices_->indexCount()) return D3DERR_INVALIDCALL;
  UINT lowest = 0, highest = 0;
  indices_->range(draw.startIndex, draw.count, &lowest, &highest);
  if (lowest < minVertexIndex || uint64_t(highest) >= uint64_t(minVertexIndex) + numVertices) {
    diagOnce(Module::D3D9, "DrawIndexedPrimitive",
             "indices outside MinVertexIndex .. MinVertexIndex + NumVertices");
    return D3DERR_INVALIDCALL;
  }
  if (int64_t(draw.baseVertex) + lowest < 0) return D3DERR_INVALIDCALL;
  return checkStreamsReach(int64_t(draw.baseVertex) + highest);
}

HRESULT Device::checkStreamsReach(int64_t lastVertex) {
  for (const D3DVERTEXELEMENT9 &e : declaration_->elements()) {
    const Stream &s = streams_[e.Stream];
    if (!s.buffer) continue;
    if (s.stride == 0) {
      // GL would read stride 0 as tightly packed, not as one vertex repeated.
      diagOnce(Module::D3D9, "DrawIndexedPrimitive", "streams with stride 0 are not supported");
      return D3DERR_INVALIDCALL;
    }
    AttribFormat format;
    attribFormat(e.Type, &format);
    if (uint64_t(s.offset) + uint64_t(lastVertex) * s.stride + e.Offset + format.bytes > s.buffer->length()) {
      diagOnce(Module::D3D9, "DrawIndexedPrimitive", "vertices beyond the end of a stream's buffer");
      return D3DERR_INVALIDCALL;
    }
  }
  return D3D_OK;
}

// The program for the bound shaders, or null (and the reason said once) when the
// layer cannot draw with them.
const Program *Device::drawingProgram() {
  std::string why;
  const Program *program = programFor(&why);
  if (!program) {
    diagOnce(Module::D3D9, "DrawIndexedPrimitive", "%s", why.c_str());
    return nullptr;
  }
  if (!vertexShader_) {
    for (const D3DVERTEXELEMENT9 &e : declaration_->elements())
      if (e.Usage == D3DDECLUSAGE_POSITIONT) {
        diagOnce(Module::D3D9, "DrawIndexedPrimitive", "transformed vertices are not supported");
        return nullptr;
      }
  }
  return program;
}

void Device::uploadShaderConstants(const Program &program) {
  // Half a pixel of the viewport in clip space; clip +y is up, Direct3D's rows go down.
  const float width = float(std::max<DWORD>(viewport_.Width, 1)),
              height = float(std::max<DWORD>(viewport_.Height, 1));
  glUniform2f(program.pixelOffset, 1.0f / width, -1.0f / height);
  if (&program == &fixedFunction_) {
    fixedFunctionUniforms(program);
    return;
  }
  vertexShader_->uploadConstants(vsRegisters_, vsGeneration_);
  if (vertexShader_->ubo()) glBindBufferBase(GL_UNIFORM_BUFFER, 0, vertexShader_->ubo());
  if (pixelShader_) {
    pixelShader_->uploadConstants(psRegisters_, psGeneration_);
    if (pixelShader_->ubo()) glBindBufferBase(GL_UNIFORM_BUFFER, 1, pixelShader_->ubo());
  }
}

HRESULT STDMETHODCALLTYPE Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                                       UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                                       UINT primCount) {
  GW_TRACE(Module::D3D9, "DrawIndexedPrimitive", "%d, %d, %u, %u, %u, %u", PrimitiveType, BaseVertexIndex,
           MinVertexIndex, NumVertices, startIndex, primCount);
  IndexedDraw draw;
  draw.count = indexCountOf(PrimitiveType, primCount, &draw.mode);
  draw.baseVertex = BaseVertexIndex;
  draw.startIndex = startIndex;
  if (!inScene_) {
    diagOnce(Module::D3D9, "DrawIndexedPrimitive", "called outside BeginScene/EndScene");
    return D3DERR_INVALIDCALL;
  }
  if (draw.count == 0 || primCount == 0 || NumVertices == 0) return D3DERR_INVALIDCALL;
  HRESULT hr = checkIndexedDraw(draw, MinVertexIndex, NumVertices);
  if (FAILED(hr)) return hr;
  makeCurrent();
  const Program *program = drawingProgram();
  if (!program) return D3DERR_INVALIDCALL;
  applyRenderStates();
  glBindVertexArray(vao_);
  std::string why;
  // ES 3.0 has no base-vertex draws: the inputs start at the base vertex instead.
  if (es_ && BaseVertexIndex < 0) {
    diagOnce(Module::D3D9, "DrawIndexedPrimitive",
             "a negative BaseVertexIndex is not supported on OpenGL ES");
    return D3DERR_INVALIDCALL;
  }
  hr = bindVertexInputs(*program, es_ ? BaseVertexIndex : 0, &why);
  if (FAILED(hr)) {
    diagOnce(Module::D3D9, "DrawIndexedPrimitive", "%s", why.c_str());
    return hr;
  }
  glUseProgram(program->gl);
  uploadShaderConstants(*program);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->gl());
  const UINT indexSize = indices_->indexSize();
  const GLenum indexType = indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  const void *firstIndex = reinterpret_cast<const void *>(uintptr_t(startIndex) * indexSize);
  const DWORD fill = renderStates_[D3DRS_FILLMODE];
  const bool triangles =
      draw.mode == GL_TRIANGLES || draw.mode == GL_TRIANGLE_STRIP || draw.mode == GL_TRIANGLE_FAN;
  if (es_ && triangles && (fill == D3DFILL_WIREFRAME || fill == D3DFILL_POINT))
    drawOutlines(draw, fill == D3DFILL_POINT);
  else if (es_)
    GL_CHECKED(glDrawElements(draw.mode, draw.count, indexType, firstIndex));
  else
    GL_CHECKED(glDrawElementsBaseVertex(draw.mode, draw.count, indexType, firstIndex, BaseVertexIndex));
  glUseProgram(0);
  return D3D_OK;
}

// Wireframe and point fill on ES, which has no polygon mode: the triangles' edges
// as a line list (or their corners as points), from the index buffer's CPU copy.
void Device::drawOutlines(const IndexedDraw &draw, bool points) {
  const UINT size = indices_->indexSize();
  const unsigned char *bytes = indices_->data() + size_t(draw.startIndex) * size;
  auto index = [&](UINT i) -> uint32_t {
    if (size == 2) {
      uint16_t value;
      std::memcpy(&value, bytes + size_t(i) * 2, 2);
      return value;
    }
    uint32_t value;
    std::memcpy(&value, bytes + size_t(i) * 4, 4);
    return value;
  };
  const UINT triangles = draw.mode == GL_TRIANGLES ? draw.count / 3 : draw.count - 2;
  std::vector<uint32_t> outline;
  outline.reserve(size_t(triangles) * (points ? 3 : 6));
  for (UINT t = 0; t < triangles; ++t) {
    uint32_t a, b, c;
    if (draw.mode == GL_TRIANGLES) {
      a = index(3 * t), b = index(3 * t + 1), c = index(3 * t + 2);
    } else if (draw.mode == GL_TRIANGLE_STRIP) {
      a = index(t), b = index(t + 1), c = index(t + 2);
    } else {
      a = index(0), b = index(t + 1), c = index(t + 2);
    }
    if (points)
      outline.insert(outline.end(), {a, b, c});
    else
      outline.insert(outline.end(), {a, b, b, c, c, a});
  }
  if (!outlineBuffer_) glGenBuffers(1, &outlineBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, outlineBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(outline.size() * 4), outline.data(), GL_STREAM_DRAW);
  GL_CHECKED(
      glDrawElements(points ? GL_POINTS : GL_LINES, GLsizei(outline.size()), GL_UNSIGNED_INT, nullptr));
}

}  // namespace glintwork
