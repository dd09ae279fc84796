// GLSL compilation and linking for every program the device builds (the shaders the
// program creates, the fixed-function stand-in, the pixel stage a lone vertex shader
// gets), and the GL error check of debug builds.
#include "gl.h"

#include <cstring>
#include <utility>
#include <vector>

#include "../kernel32/layer_support.h"
#include "shader_code.h"

namespace glintwork {
namespace {

// Reads the length first, then sizes the buffer to at least one byte, so an object with no log
// still yields a terminated buffer. The result is the text up to its first NUL. It takes either
// the shader pair (glGetShaderiv, glGetShaderInfoLog) or the program pair.
template <class GetLength, class GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
  GLint length = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &length);
  // A reported length of 0 gives one zero byte, so the function returns an empty string.
  std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
  getLog(object, GLsizei(text.size()), nullptr, text.data());
  return text.data();
}

}  // namespace

bool contextIsEs() {
  // GL_VERSION is null when no context is current, and that case counts as not ES.
  const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

GLuint compileGlsl(GLenum stage, const char *source, std::string *log) {
  GLuint shader = glCreateShader(stage);
  std::string essl;
  // essl outlives the glShaderSource call, so the rewritten source that `source` points to stays
  // valid until GL has copied it.
  if (contextIsEs()) {
    essl = esslFromGlsl(source);
    source = essl.c_str();
  }
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // On success the caller owns the shader object and must delete it.
  if (ok) return shader;
  *log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
  glDeleteShader(shader);
  return 0;
}

void readPixelsBgra(GLsizei width, GLsizei height, uint32_t *out) {
  // An alignment of 4 with 4-byte pixels means rows have no padding, so any width packs exactly
  // width*height values into out.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (!contextIsEs()) {
    // With BGRA and 8_8_8_8_REV, B is in bits 0-7 and A in bits 24-31, so each uint32_t reads as
    // 0xAARRGGBB.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    return;
  }
  // ES gives R,G,B,A bytes. Swapping bytes 0 and 2 of each pixel turns them into B,G,R,A. The
  // count is taken in size_t so width*height cannot overflow int.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  unsigned char *bytes = reinterpret_cast<unsigned char *>(out);
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
    std::swap(bytes[4 * i], bytes[4 * i + 2]);
}

GLuint linkProgram(GLuint vertex, GLuint fragment, std::string *log) {
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // The linked program keeps its code after detaching. The shaders stay the caller's and can be
  // deleted without touching the program.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  *log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
  glDeleteProgram(program);
  return 0;
}

void checkGl(const char *call, const char *file, int line) {
  // glGetError returns one pending flag per call, so the loop drains them all.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    diag(Module::D3D9, nullptr, "GL error 0x%04x from %s (%s:%d)", error, call, file, line);
}

}  // namespace glintwork
