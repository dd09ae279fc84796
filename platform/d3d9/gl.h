// OpenGL 4.5 core declarations for the device (entry points come from libOpenGL,
// which dispatches to the current context), the one place GLSL is compiled and
// linked, and the debug-build error check.
#pragma once

#ifdef __EMSCRIPTEN__
// The browser gives OpenGL ES 3.0 (WebGL 2). The device asks contextIsEs() before
// it uses what ES lacks; these stand-ins keep those calls compiling and are never
// reached on an ES context.
#include <GLES3/gl3.h>
#define GL_BGRA 0x80E1
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#define GL_LOWER_LEFT 0x8CA1
#define GL_ZERO_TO_ONE 0x935F
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_DEPTH_COMPONENT32 GL_DEPTH_COMPONENT32F
inline void glClipControl(GLenum, GLenum) {}
inline void glPolygonMode(GLenum, GLenum) {}
inline void glDrawElementsBaseVertex(GLenum, GLsizei, GLenum, const void *, GLint) {}
inline void glClearDepth(double) {}
inline void glDepthRange(double, double) {}
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include <cstdint>
#include <string>

namespace glintwork {

// True when the current context is OpenGL ES (WebGL 2 in a browser): the
// device then keeps to what ES 3.0 has.
bool contextIsEs();

// Compiles one stage (as ES 3.0 GLSL on an ES context, esslFromGlsl); on failure the compiler's log goes to
// *log, the shader object is deleted and the result is 0.
GLuint compileGlsl(GLenum stage, const char *source, std::string *log);
// Links a vertex and a fragment stage (both stay owned by the caller); on failure
// the linker's log goes to *log and the result is 0.
GLuint linkProgram(GLuint vertex, GLuint fragment, std::string *log);

// Reads a rectangle of the bound read framebuffer as BGRA bytes (A8R8G8B8 in
// memory), GL's bottom row first. ES reads RGBA bytes only; they are swapped here.
void readPixelsBgra(GLsizei width, GLsizei height, uint32_t *out);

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
