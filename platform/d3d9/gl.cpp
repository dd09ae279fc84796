// GLSL compilation and linking for every program the device builds (the shaders the
// program creates, the fixed-function stand-in, the pixel stage a lone vertex shader
// gets), and the GL error check of debug builds.
#include "gl.h"

#include <vector>

#include "../kernel32/layer_support.h"

namespace glintwork {
namespace {

template <class GetLength, class GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
  GLint length = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
  getLog(object, GLsizei(text.size()), nullptr, text.data());
  return text.data();
}

}  // namespace

GLuint compileGlsl(GLenum stage, const char *source, std::string *log) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  *log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
  glDeleteShader(shader);
  return 0;
}

GLuint linkProgram(GLuint vertex, GLuint fragment, std::string *log) {
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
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
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    diag(Module::D3D9, nullptr, "GL error 0x%04x from %s (%s:%d)", error, call, file, line);
}

}  // namespace glintwork
