// OpenGL 4.5 core declarations for the device (entry points come from libOpenGL,
// which dispatches to the current context), the one place GLSL is compiled and
// linked, and the debug-build error check.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>

namespace glintwork {

// Compiles one stage; on failure the compiler's log goes to *log, the shader object
// is deleted and the result is 0.
GLuint compileGlsl(GLenum stage, const char *source, std::string *log);
// Links a vertex and a fragment stage (both stay owned by the caller); on failure
// the linker's log goes to *log and the result is 0.
GLuint linkProgram(GLuint vertex, GLuint fragment, std::string *log);

// Reports every pending GL error, naming the call that raised it. Debug builds only.
void checkGl(const char *call, const char *file, int line);

}  // namespace glintwork

#ifdef NDEBUG
#define GL_CHECKED(call) call
#else
#define GL_CHECKED(call)                             \
  do {                                               \
    call;                                            \
    ::glintwork::checkGl(#call, __FILE__, __LINE__); \
  } while (0)
#endif
