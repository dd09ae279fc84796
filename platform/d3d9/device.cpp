// IDirect3DDevice9 over an OpenGL 3.3+ core context on the device window, or an
// OpenGL ES 3.0 one where only that is offered (a browser's WebGL 2): the back
// buffer is an off-screen framebuffer of the requested size that Present scales to the
// window's drawable. Clip-space z runs from 0 to 1 (glClipControl; on ES each vertex
// stage maps it) and the picture keeps Direct3D's orientation. This file makes and ends the device and its
// context, presents, makes buffers and shaders, clears, and keeps the shader constants, stream sources and
// indices. The other parts of the device: render, transform and viewport state
// (device_state.cpp), vertex declarations and FVF (vertex_declaration.cpp), and drawing
// (draw.cpp). Left out: lights, materials, textures, blending, alpha test, stencil
// operations, fog, and every draw call but DrawIndexedPrimitive.
#include <algorithm>
#include <cstring>
#include <new>

#include "../user32/window_host.h"
#include "objects.h"

namespace glintwork {
namespace {

// Every usage flag Direct3D defines for vertex and index buffers, D3DUSAGE_WRITEONLY
// through D3DUSAGE_DYNAMIC; any other bit makes the call fail.
constexpr DWORD kBufferUsageFlags = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                    D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES |
                                    D3DUSAGE_DYNAMIC;
static_assert(kBufferUsageFlags == 0x3F8, "the buffer usage flags are bits 3 to 9");

}  // namespace

Device::Device(Direct3D *d3d, SDL_Window *window, HWND hwnd, const D3DPRESENT_PARAMETERS &pp)
    : d3d_(d3d), window_(window), hwnd_(hwnd), pp_(pp) {
  d3d_->AddRef();
  resetStates();
}

HRESULT Device::init() {
  // An OpenGL 3.3 core context, else OpenGL ES 3.0: a browser offers only WebGL 2.
  // GLINTWORK_GL=es asks for ES first (the device's ES path, tested on the desktop).
  const char *asked = SDL_getenv("GLINTWORK_GL");
  // GLINTWORK_GL must be exactly "es" to put ES first; an unset variable or any other value leaves
  // the core profile first.
  const bool esFirst = asked && std::strcmp(asked, "es") == 0;
  // Collects one entry per failed attempt, joined by "; ", for example "3.3 core: <SDL error>; ES
  // 3.0: <SDL error>", so the diagnostic shows why both profiles failed.
  std::string errors;
  // At most two attempts, stopping at the first context made. On the first pass es equals esFirst
  // and on the second its opposite, so the order is core then ES by default and ES then core when
  // asked.
  for (int attempt = 0; attempt < 2 && !context_; ++attempt) {
    const bool es = (attempt == 0) == esFirst;
    // The attributes are set again on each pass because SDL applies them to the next context it
    // creates, and the second pass must change the profile and the minor version.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
      errors += std::string(errors.empty() ? "" : "; ") + (es ? "ES 3.0: " : "3.3 core: ") + SDL_GetError();
  }
  if (!context_) {
    diag(Module::D3D9, "CreateDevice", "SDL_GL_CreateContext failed (%s)", errors.c_str());
    return D3DERR_NOTAVAILABLE;
  }
  // The context must be current before any GL query or object creation below.
  makeCurrent();
  // es_ is read from the context actually created rather than from the loop's flag; every later GL
  // call that differs between ES and desktop GL branches on it.
  es_ = contextIsEs();
  if (!contextCanServe()) return D3DERR_NOTAVAILABLE;
  // Presenting never waits for the retrace unless asked to.
  const int interval = pp_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
  // A display without swap control (Xvfb, llvmpipe) presents at once anyway: an
  // immediate device loses nothing, so that is traced; a device that asked to wait
  // for the retrace is told that it will not.
  if (SDL_GL_SetSwapInterval(interval) != 0) {
    // A failed immediate interval costs nothing, so it is only traced; a failed wait for the
    // retrace is reported once as a diagnostic.
    if (interval == 0)
      GW_TRACE(Module::D3D9, "CreateDevice", "SDL_GL_SetSwapInterval(0) failed: %s", SDL_GetError());
    else
      diagOnce(Module::D3D9, "CreateDevice", "SDL_GL_SetSwapInterval(%d) failed: %s", interval,
               SDL_GetError());
  }
  // Any failure here leaves context_ set, so the destructor still deletes whatever GL objects were
  // made so far.
  if (!createBackBuffer()) return D3DERR_NOTAVAILABLE;
  // Without glClipControl (ES) every vertex stage maps z itself (kClipDepthLine).
  if (!es_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // Uses the viewport that resetStates filled in the constructor, which covers the whole back
  // buffer.
  applyViewport();
  glFrontFace(GL_CCW);
  // One vertex array object is made and bound here; a core context needs one bound for vertex
  // attribute setup, and the destructor deletes it.
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  if (!buildFixedFunction()) return D3DERR_NOTAVAILABLE;
  // Direct3D's back buffer starts undefined; start it black and the depth buffer far.
  return Clear(0, nullptr, D3DCLEAR_TARGET | (hasDepth_ ? D3DCLEAR_ZBUFFER : 0u), 0, 1.0f, 0);
}

// Clip z in [0, 1] needs GL 4.5 or GL_ARB_clip_control; the back buffer must fit
// the largest renderbuffer.
bool Device::contextCanServe() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Only desktop GL below 4.5 needs the extension; 4.5 has glClipControl in core, and ES skips the
  // check because its vertex stages map z themselves.
  if (!es_ && (major < 4 || (major == 4 && minor < 5))) {
    bool clipControl = false;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // Scans every extension name the context reports, one index at a time.
    for (GLint i = 0; i < extensions; ++i)
      if (std::strcmp(reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, i)),
                      "GL_ARB_clip_control") == 0)
        clipControl = true;
    if (!clipControl) {
      diag(Module::D3D9, "CreateDevice",
           "OpenGL %d.%d without GL_ARB_clip_control cannot give clip z in [0, 1]", major, minor);
      return false;
    }
  }
  // If the query leaves maxSize at 0, any back buffer with a nonzero width or height is refused.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (pp_.BackBufferWidth > UINT(maxSize) || pp_.BackBufferHeight > UINT(maxSize)) {
    diag(Module::D3D9, "CreateDevice", "back buffer %ux%u exceeds the GL limit %d", pp_.BackBufferWidth,
         pp_.BackBufferHeight, maxSize);
    return false;
  }
  return true;
}

// The back buffer: a framebuffer with an RGBA8 colour renderbuffer and, when asked
// for, the automatic depth-stencil buffer in the nearest GL format.
bool Device::createBackBuffer() {
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(1, &colorRb_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
  // The colour storage is RGBA8 whatever BackBufferFormat asks for.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pp_.BackBufferWidth, pp_.BackBufferHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  if (pp_.EnableAutoDepthStencil) {
    // GL_DEPTH24_STENCIL8 is the fallback storage for D3DFMT_D24S8 and for any format not matched
    // below.
    GLenum format = GL_DEPTH24_STENCIL8;
    hasDepth_ = true;
    // Only D24S8 counts as having stencil. For example, D24X8 gets GL_DEPTH_COMPONENT24 at the
    // depth attachment, and a later Clear with D3DCLEAR_STENCIL fails. Other unmatched formats
    // keep the combined storage but are attached as depth only.
    hasStencil_ = pp_.AutoDepthStencilFormat == D3DFMT_D24S8;
    if (pp_.AutoDepthStencilFormat == D3DFMT_D24X8) format = GL_DEPTH_COMPONENT24;
    if (pp_.AutoDepthStencilFormat == D3DFMT_D16) format = GL_DEPTH_COMPONENT16;
    if (pp_.AutoDepthStencilFormat == D3DFMT_D32) format = GL_DEPTH_COMPONENT32;
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, format, pp_.BackBufferWidth, pp_.BackBufferHeight);
    // The attachment point follows hasStencil_, so the stencil bits of a combined buffer are
    // attached only for D24S8.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depthRb_);
  }
  // Only the renderbuffer binding is undone; fbo_ stays bound as the framebuffer for the
  // completeness check and for the first Clear.
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    diag(Module::D3D9, "CreateDevice", "the back buffer framebuffer is incomplete");
    return false;
  }
  return true;
}

// Bindings are dropped first, then the children are told the device is going, and only then are
// the GL objects and the context deleted.
Device::~Device() {
  // The GL deletions need this device's context current; when init never made a context, no GL
  // call is made at all.
  if (context_) makeCurrent();
  // Each stream, the indices, the declaration, both shaders and the back buffer surface are
  // cleared through rebind to null before anything else is torn down.
  for (Stream &s : streams_) rebind(s.buffer, static_cast<VertexBuffer *>(nullptr));
  rebind(indices_, static_cast<IndexBuffer *>(nullptr));
  rebind(declaration_, static_cast<VertexDeclaration *>(nullptr));
  rebind(vertexShader_, static_cast<VertexShader *>(nullptr));
  rebind(pixelShader_, static_cast<PixelShader *>(nullptr));
  rebind(backBuffer_, static_cast<Surface *>(nullptr));
  // The cached FVF declarations are unbound and the cache is emptied before the children are told
  // the device is gone.
  for (auto &entry : fvfDeclarations_) entry.second->unbind();
  fvfDeclarations_.clear();
  // Resources the program holds hold the device, so none are left unless the device
  // was released once too often; those outlive it without their GL objects.
  while (!children_.empty()) (*children_.begin())->deviceGone();
  // Each GL handle is deleted only when nonzero, so a device whose init stopped partway is torn
  // down without touching objects it never made.
  if (context_) {
    for (auto &entry : programs_) glDeleteProgram(entry.second.gl);
    if (fixedFunction_.gl) glDeleteProgram(fixedFunction_.gl);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (outlineBuffer_) glDeleteBuffers(1, &outlineBuffer_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    // The context is released from the window before it is deleted.
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  // Balances the AddRef in the constructor, so the Direct3D object outlives every use of d3d_
  // above.
  d3d_->Release();
}

void Device::makeCurrent() {
  // Skips the SDL call when this context is already current, which is the usual case since nearly
  // every call enters here.
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

// Erasing a child that is not in the set does nothing.
void Device::forget(DeviceChild *child) { children_.erase(child); }

// programs_ is keyed by a pair of shader pointers, so every linked program that uses the dying
// shader in either slot is removed.
void Device::shaderGone(const ShaderBase *shader) {
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first.first == shader || it->first.second == shader) {
      // Without a context only the map entry is dropped.
      if (context_) glDeleteProgram(it->second.gl);
      // erase returns the next iterator, which keeps the loop valid while entries are removed.
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT STDMETHODCALLTYPE Device::GetDirect3D(IDirect3D9 **ppD3D9) {
  if (!ppD3D9) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and must Release it.
  d3d_->AddRef();
  *ppD3D9 = d3d_;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetDeviceCaps(D3DCAPS9 *pCaps) {
  if (!pCaps) return D3DERR_INVALIDCALL;
  // The caps come from Direct3D::fillCaps alone and do not depend on this device's presentation
  // parameters.
  Direct3D::fillCaps(pCaps);
  return D3D_OK;
}

// ---- Presentation ----

HRESULT STDMETHODCALLTYPE Device::Present(const RECT *pSourceRect, const RECT *pDestRect,
                                          HWND hDestWindowOverride, const RGNDATA *pDirtyRegion) {
  GW_TRACE(Module::D3D9, "Present", "%p, %p, %p, %p", static_cast<const void *>(pSourceRect),
           static_cast<const void *>(pDestRect), static_cast<void *>(hDestWindowOverride),
           static_cast<const void *>(pDirtyRegion));
  // Direct3D rejects rectangles unless the swap effect is COPY. With COPY they would be legal but
  // are unsupported here, so only that case is reported; both cases fail.
  if (pSourceRect || pDestRect) {
    if (pp_.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    diagOnce(Module::D3D9, "Present", "source and destination rectangles are not supported");
    return D3DERR_INVALIDCALL;
  }
  // An override naming the device's own window is accepted like no override.
  if (hDestWindowOverride && hDestWindowOverride != hwnd_) {
    diagOnce(Module::D3D9, "Present", "presenting to another window is not supported");
    return D3DERR_INVALIDCALL;
  }
  makeCurrent();
  int width = 0, height = 0;
  // The drawable size is in pixels and may differ from the back buffer's size, for example after a
  // resize or on a high-DPI display.
  SDL_GL_GetDrawableSize(window_, &width, &height);
  // A zero-sized drawable, such as a minimized window, skips the blit and the swap but still
  // returns D3D_OK.
  if (width > 0 && height > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test and the colour mask both limit a blit, so both are opened up to copy the
    // whole picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // An equal size copies with GL_NEAREST; any scaling uses GL_LINEAR. For example, 800x600 shown
    // in a 1600x1200 drawable is filtered.
    const bool same = UINT(width) == pp_.BackBufferWidth && UINT(height) == pp_.BackBufferHeight;
    GL_CHECKED(glBlitFramebuffer(0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0, 0, width, height,
                                 GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR));
    SDL_GL_SwapWindow(window_);
    // Rebinds fbo_ as both read and draw target, so later clears and draws go to the back buffer
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The scissor and colour-mask changes above are undone by applyRenderStates before the next
    // draw.
    statesDirty_ = true;
  }
  return D3D_OK;
}

// ---- Resources ----

HRESULT STDMETHODCALLTYPE Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                     IDirect3DVertexBuffer9 **ppVertexBuffer,
                                                     HANDLE *pSharedHandle) {
  GW_TRACE(Module::D3D9, "CreateVertexBuffer", "%u, 0x%x, 0x%x, %d", Length, Usage, FVF, Pool);
  if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
  *ppVertexBuffer = nullptr;
  if (pSharedHandle) {
    diagOnce(Module::D3D9, "CreateVertexBuffer", "shared handles are not supported");
    return D3DERR_INVALIDCALL;
  }
  // Pool must be DEFAULT, MANAGED or SYSTEMMEM, and any usage bit outside kBufferUsageFlags fails;
  // the FVF is not checked here.
  if (Length == 0 || Pool > D3DPOOL_SYSTEMMEM || (Usage & ~kBufferUsageFlags)) return D3DERR_INVALIDCALL;
  VertexBuffer *buffer = nullptr;
  try {
    // This new may throw, hence the catch; createShader uses the nothrow form instead, with the
    // same E_OUTOFMEMORY result.
    buffer = new VertexBuffer(this, Length, Usage, FVF, Pool);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  // The GL buffer is made in this device's context.
  makeCurrent();
  if (!buffer->createGl(GL_ARRAY_BUFFER)) {
    // Release gives back the reference that new produced, so a buffer without GL storage is never
    // returned.
    buffer->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *ppVertexBuffer = buffer;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                    IDirect3DIndexBuffer9 **ppIndexBuffer,
                                                    HANDLE *pSharedHandle) {
  GW_TRACE(Module::D3D9, "CreateIndexBuffer", "%u, 0x%x, %d, %d", Length, Usage, Format, Pool);
  if (!ppIndexBuffer) return D3DERR_INVALIDCALL;
  *ppIndexBuffer = nullptr;
  if (pSharedHandle) {
    diagOnce(Module::D3D9, "CreateIndexBuffer", "shared handles are not supported");
    return D3DERR_INVALIDCALL;
  }
  if ((Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32) || Pool > D3DPOOL_SYSTEMMEM ||
      (Usage & ~kBufferUsageFlags))
    return D3DERR_INVALIDCALL;
  // The buffer must hold at least one index. For example, a Length of 3 fails with INDEX32 but
  // passes with INDEX16, and a Length of 0 fails with either.
  if (Length < (Format == D3DFMT_INDEX16 ? 2u : 4u)) return D3DERR_INVALIDCALL;
  IndexBuffer *buffer = nullptr;
  try {
    buffer = new IndexBuffer(this, Length, Usage, Format, Pool);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  makeCurrent();
  if (!buffer->createGl(GL_ELEMENT_ARRAY_BUFFER)) {
    buffer->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *ppIndexBuffer = buffer;
  return D3D_OK;
}

// One implementation for both kinds (Shader is VertexShader or PixelShader): the code
// must be the layer's, of the right kind, and its GLSL must compile.
template <class Shader, class Interface>
HRESULT Device::createShader(const char *call, const DWORD *pFunction, Interface **ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  *ppShader = nullptr;
  ShaderCode code;
  std::string why;
  // decodeShaderCode checks the token stream and fills why with the reason on failure.
  if (!decodeShaderCode(pFunction, &code, &why)) {
    diag(Module::D3D9, call, "%s", why.c_str());
    return D3DERR_INVALIDCALL;
  }
  // Code of the wrong kind fails, for example pixel shader code passed to CreateVertexShader.
  if (code.isVertexShader() != Shader::kVertex) {
    diag(Module::D3D9, call, "the code is a %s shader", code.isVertexShader() ? "vertex" : "pixel");
    return D3DERR_INVALIDCALL;
  }
  // The shader keeps its own copy of the tokens: the byte count divided by 4 gives DWORD words, so
  // 120 bytes become 30 words.
  std::vector<uint32_t> words(pFunction, pFunction + shaderCodeBytes(pFunction) / 4);
  Shader *shader = new (std::nothrow) Shader(this, std::move(code), std::move(words));
  if (!shader) return E_OUTOFMEMORY;
  makeCurrent();
  // GLSL compilation needs this device's context current, which is why makeCurrent comes first.
  if (!shader->createGl(&why)) {
    diag(Module::D3D9, call, "GLSL did not compile: %s", why.c_str());
    shader->Release();
    return D3DERR_INVALIDCALL;
  }
  *ppShader = shader;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateVertexShader(const DWORD *pFunction,
                                                     IDirect3DVertexShader9 **ppShader) {
  GW_TRACE(Module::D3D9, "CreateVertexShader", "%p", static_cast<const void *>(pFunction));
  return createShader<VertexShader>("CreateVertexShader", pFunction, ppShader);
}

HRESULT STDMETHODCALLTYPE Device::CreatePixelShader(const DWORD *pFunction,
                                                    IDirect3DPixelShader9 **ppShader) {
  GW_TRACE(Module::D3D9, "CreatePixelShader", "%p", static_cast<const void *>(pFunction));
  return createShader<PixelShader>("CreatePixelShader", pFunction, ppShader);
}

// ---- Scenes, clearing ----

HRESULT STDMETHODCALLTYPE Device::BeginScene() {
  GW_TRACE(Module::D3D9, "BeginScene");
  // Scenes do not nest: a second BeginScene fails until EndScene is called.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::EndScene() {
  GW_TRACE(Module::D3D9, "EndScene");
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color,
                                        float Z, DWORD Stencil) {
  GW_TRACE(Module::D3D9, "Clear", "%u, %p, 0x%x, 0x%08x, %g, %u", Count, static_cast<const void *>(pRects),
           Flags, Color, Z, Stencil);
  // With Count 0, pRects is never read, so a non-null pointer is ignored.
  if (Count && !pRects) return D3DERR_INVALIDCALL;
  // Zero flags or any unknown bit fail the call.
  if (Flags == 0 || (Flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_ZBUFFER) && !hasDepth_) return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_STENCIL) && !hasStencil_) return D3DERR_INVALIDCALL;
  // The negated test also rejects a NaN depth.
  if ((Flags & D3DCLEAR_ZBUFFER) && !(Z >= 0.0f && Z <= 1.0f)) return D3DERR_INVALIDCALL;
  makeCurrent();
  // Clears always target the back buffer framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  GLbitfield mask = 0;
  if (Flags & D3DCLEAR_TARGET) {
    // Clearing writes all channels regardless of D3DRS_COLORWRITEENABLE; statesDirty_ below
    // restores the mask before the next draw.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // D3DCOLOR is ARGB. For example, 0xFF336699 gives red 0.2, green 0.4, blue 0.6 and alpha 1.0.
    glClearColor(((Color >> 16) & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f, (Color & 0xFF) / 255.0f,
                 ((Color >> 24) & 0xFF) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (Flags & D3DCLEAR_ZBUFFER) {
    // The depth mask is opened so the clear writes even when D3DRS_ZWRITEENABLE is FALSE.
    glDepthMask(GL_TRUE);
    if (es_)
      glClearDepthf(Z);
    else
      glClearDepth(Z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (Flags & D3DCLEAR_STENCIL) {
    glStencilMask(0xFF);
    // Only the low 8 bits are kept, matching the 8-bit stencil of D24S8.
    glClearStencil(static_cast<GLint>(Stencil & 0xFF));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Everything is clipped to the viewport; no rectangles clear all of it.
  const D3DRECT whole = {LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                         LONG(viewport_.Y + viewport_.Height)};
  // Used to flip each rectangle's rows into GL's bottom-up order.
  const LONG height = static_cast<LONG>(pp_.BackBufferHeight);
  glEnable(GL_SCISSOR_TEST);
  // With Count 0 the loop runs once over the whole viewport.
  for (DWORD i = 0; i < std::max<DWORD>(Count, 1); ++i) {
    const D3DRECT &r = Count ? pRects[i] : whole;
    // Each rectangle is intersected with the viewport; an empty or inverted result is skipped.
    const LONG x1 = std::max(whole.x1, r.x1), y1 = std::max(whole.y1, r.y1);
    const LONG x2 = std::min(whole.x2, r.x2), y2 = std::min(whole.y2, r.y2);
    if (x2 <= x1 || y2 <= y1) continue;
    // Direct3D's rows count from the top, the framebuffer's from the bottom.
    glScissor(x1, height - y2, x2 - x1, y2 - y1);
    GL_CHECKED(glClear(mask));
  }
  glDisable(GL_SCISSOR_TEST);
  // The colour, depth and stencil masks and the scissor were changed, so the render states are
  // applied again before the next draw.
  statesDirty_ = true;
  return D3D_OK;
}

// ---- Shaders and constants ----

HRESULT STDMETHODCALLTYPE Device::SetVertexShader(IDirect3DVertexShader9 *pShader) {
  GW_TRACE(Module::D3D9, "SetVertexShader", "%p", static_cast<void *>(pShader));
  VertexShader *shader = static_cast<VertexShader *>(pShader);
  // A null shader unbinds; a shader made by another device fails.
  if (shader && shader->device() != this) return D3DERR_INVALIDCALL;
  rebind(vertexShader_, shader);
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetVertexShader(IDirect3DVertexShader9 **ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  *ppShader = vertexShader_;
  if (vertexShader_) vertexShader_->AddRef();
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::SetPixelShader(IDirect3DPixelShader9 *pShader) {
  GW_TRACE(Module::D3D9, "SetPixelShader", "%p", static_cast<void *>(pShader));
  PixelShader *shader = static_cast<PixelShader *>(pShader);
  if (shader && shader->device() != this) return D3DERR_INVALIDCALL;
  rebind(pixelShader_, shader);
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetPixelShader(IDirect3DPixelShader9 **ppShader) {
  if (!ppShader) return D3DERR_INVALIDCALL;
  *ppShader = pixelShader_;
  if (pixelShader_) pixelShader_->AddRef();
  return D3D_OK;
}

HRESULT Device::setConstants(float (*file)[4], UINT size, UINT start, const float *data, UINT count,
                             uint64_t *generation) {
  // Writing count > size - start avoids the overflow of start + count. For example, with size 256
  // and start 250, a count of 6 passes and 7 fails; start equal to size with count 0 passes and
  // copies nothing.
  if (!data || start > size || count > size - start) return D3DERR_INVALIDCALL;
  std::memcpy(file[start], data, sizeof(float) * 4 * count);
  // The generation is bumped on each successful call, including one with a count of 0.
  ++*generation;
  return D3D_OK;
}

HRESULT Device::getConstants(const float (*file)[4], UINT size, UINT start, float *data, UINT count) const {
  // Uses the same bounds as setConstants.
  if (!data || start > size || count > size - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, file[start], sizeof(float) * 4 * count);
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData,
                                                           UINT Vector4fCount) {
  GW_TRACE(Module::D3D9, "SetVertexShaderConstantF", "%u, %p, %u", StartRegister,
           static_cast<const void *>(pConstantData), Vector4fCount);
  return setConstants(vsRegisters_, kVertexRegisters, StartRegister, pConstantData, Vector4fCount,
                      &vsGeneration_);
}

HRESULT STDMETHODCALLTYPE Device::GetVertexShaderConstantF(UINT StartRegister, float *pConstantData,
                                                           UINT Vector4fCount) {
  return getConstants(vsRegisters_, kVertexRegisters, StartRegister, pConstantData, Vector4fCount);
}

HRESULT STDMETHODCALLTYPE Device::SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData,
                                                          UINT Vector4fCount) {
  GW_TRACE(Module::D3D9, "SetPixelShaderConstantF", "%u, %p, %u", StartRegister,
           static_cast<const void *>(pConstantData), Vector4fCount);
  return setConstants(psRegisters_, kPixelRegisters, StartRegister, pConstantData, Vector4fCount,
                      &psGeneration_);
}

HRESULT STDMETHODCALLTYPE Device::GetPixelShaderConstantF(UINT StartRegister, float *pConstantData,
                                                          UINT Vector4fCount) {
  return getConstants(psRegisters_, kPixelRegisters, StartRegister, pConstantData, Vector4fCount);
}

// ---- Streams and indices ----

HRESULT STDMETHODCALLTYPE Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                                                  UINT OffsetInBytes, UINT Stride) {
  GW_TRACE(Module::D3D9, "SetStreamSource", "%u, %p, %u, %u", StreamNumber, static_cast<void *>(pStreamData),
           OffsetInBytes, Stride);
  // Stream numbers run from 0 to kStreams - 1.
  if (StreamNumber >= kStreams) return D3DERR_INVALIDCALL;
  VertexBuffer *buffer = static_cast<VertexBuffer *>(pStreamData);
  if (buffer && buffer->device() != this) return D3DERR_INVALIDCALL;
  // The offset must be a multiple of 4; a stride of 0 is accepted.
  if (OffsetInBytes % 4 != 0 || Stride > kMaxStreamStride) return D3DERR_INVALIDCALL;
  // A null buffer clears the stream, but the offset and stride are still stored and
  // GetStreamSource reports them.
  rebind(streams_[StreamNumber].buffer, buffer);
  streams_[StreamNumber].offset = OffsetInBytes;
  streams_[StreamNumber].stride = Stride;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 **ppStreamData,
                                                  UINT *pOffsetInBytes, UINT *pStride) {
  // All three out pointers are required, even when the stream is empty.
  if (StreamNumber >= kStreams || !ppStreamData || !pOffsetInBytes || !pStride) return D3DERR_INVALIDCALL;
  const Stream &s = streams_[StreamNumber];
  *ppStreamData = s.buffer;
  // A new reference is handed to the caller.
  if (s.buffer) s.buffer->AddRef();
  *pOffsetInBytes = s.offset;
  *pStride = s.stride;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::SetIndices(IDirect3DIndexBuffer9 *pIndexData) {
  GW_TRACE(Module::D3D9, "SetIndices", "%p", static_cast<void *>(pIndexData));
  IndexBuffer *buffer = static_cast<IndexBuffer *>(pIndexData);
  // A null buffer unbinds; a buffer from another device fails.
  if (buffer && buffer->device() != this) return D3DERR_INVALIDCALL;
  rebind(indices_, buffer);
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetIndices(IDirect3DIndexBuffer9 **ppIndexData) {
  if (!ppIndexData) return D3DERR_INVALIDCALL;
  *ppIndexData = indices_;
  // The caller gets a new reference, or null when no indices are set.
  if (indices_) indices_->AddRef();
  return D3D_OK;
}

// ---- Read-back ----

HRESULT Device::readBackBuffer(std::vector<uint32_t> *pixels, UINT *width, UINT *height) {
  const UINT w = pp_.BackBufferWidth, h = pp_.BackBufferHeight;
  // One 32-bit pixel per back buffer texel, read with a row pitch of width × 4 bytes.
  pixels->resize(size_t(w) * h);
  readBackBufferRows(reinterpret_cast<unsigned char *>(pixels->data()), size_t(w) * 4);
  *width = w;
  *height = h;
  return D3D_OK;
}

HRESULT Device::readWindow(std::vector<uint32_t> *pixels, UINT *width, UINT *height) {
  makeCurrent();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // The staging vector holds GL's rows in bottom-up order until they are copied out below.
  std::vector<uint32_t> rows(size_t(w) * h);
  // Reads the default framebuffer's back buffer rather than fbo_.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  GL_CHECKED(readPixelsBgra(w, h, rows.data()));
  // Restores fbo_ as the read framebuffer.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  pixels->resize(rows.size());
  // GL's rows run bottom first, so they are reversed. For example, with a height of 600, output
  // row 0 comes from GL row 599.
  for (int y = 0; y < h; ++y)
    std::memcpy(&(*pixels)[size_t(y) * w], &rows[size_t(h - 1 - y) * w], size_t(w) * 4);
  *width = UINT(w);
  *height = UINT(h);
  return D3D_OK;
}

}  // namespace glintwork
