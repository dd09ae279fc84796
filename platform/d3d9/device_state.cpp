// The device's render, transform and viewport state: Direct3D's defaults, the Set and
// Get calls, and how the state reaches GL before a draw. Render states the layer does
// not model are stored and reported once; culling follows Direct3D's screen-space
// winding.
#include <cstring>

#include "objects.h"

namespace glintwork {
namespace {

// A table entry holding the state, its default, and whether the layer acts on it; setting a state
// that is not modelled to anything but its default is reported once.
struct StateInfo {
  D3DRENDERSTATETYPE state;
  DWORD value;  // Direct3D's default
  bool modelled;
};

// Float-valued states such as FOGEND and POINTSIZE carry the float's bits in a DWORD.
const DWORD kOne = 0x3f800000;  // 1.0f
// The table also decides which states are known: SetRenderState and GetRenderState fail for any
// state not listed here.
const StateInfo kStates[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE, true},  // D3DZB_FALSE without an automatic depth buffer
    {D3DRS_FILLMODE, D3DFILL_SOLID, true},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, false},
    {D3DRS_ZWRITEENABLE, TRUE, true},
    {D3DRS_ALPHATESTENABLE, FALSE, false},
    {D3DRS_LASTPIXEL, TRUE, false},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, false},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, false},
    {D3DRS_CULLMODE, D3DCULL_CCW, true},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, true},
    {D3DRS_ALPHAREF, 0, false},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, false},
    {D3DRS_DITHERENABLE, FALSE, false},
    {D3DRS_ALPHABLENDENABLE, FALSE, false},
    {D3DRS_FOGENABLE, FALSE, false},
    {D3DRS_SPECULARENABLE, FALSE, false},
    {D3DRS_FOGCOLOR, 0, false},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE, false},
    {D3DRS_FOGSTART, 0, false},
    {D3DRS_FOGEND, kOne, false},
    {D3DRS_FOGDENSITY, kOne, false},
    {D3DRS_RANGEFOGENABLE, FALSE, false},
    {D3DRS_STENCILENABLE, FALSE, false},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, false},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, false},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, false},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS, false},
    {D3DRS_STENCILREF, 0, false},
    {D3DRS_STENCILMASK, 0xFFFFFFFF, false},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF, false},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF, false},
    {D3DRS_CLIPPING, TRUE, false},
    {D3DRS_LIGHTING, TRUE, true},
    {D3DRS_AMBIENT, 0, true},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE, false},
    {D3DRS_COLORVERTEX, TRUE, false},
    {D3DRS_LOCALVIEWER, TRUE, false},
    {D3DRS_NORMALIZENORMALS, FALSE, false},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, false},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, false},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, false},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, false},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE, false},
    {D3DRS_CLIPPLANEENABLE, 0, false},
    {D3DRS_POINTSIZE, kOne, false},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE, false},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF, false},
    {D3DRS_COLORWRITEENABLE, 0xF, true},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, false},
    {D3DRS_SCISSORTESTENABLE, FALSE, false},
};

// A linear search; it returns nullptr for an unknown state.
const StateInfo *stateInfo(DWORD state) {
  for (const StateInfo &info : kStates)
    if (DWORD(info.state) == state) return &info;
  return nullptr;
}

// The world matrices D3DTS_WORLDMATRIX(0) to D3DTS_WORLDMATRIX(255): states 256 to 511.
constexpr DWORD kFirstWorldMatrix = D3DTS_WORLDMATRIX(0);
constexpr DWORD kWorldMatrices = 256;

// D3DTS_WORLD is D3DTS_WORLDMATRIX(0), so it falls in the world range. For example, 511 is valid
// and 512 is not.
bool validTransform(DWORD state) {
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
         (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
         (state >= kFirstWorldMatrix && state < kFirstWorldMatrix + kWorldMatrices);
}

D3DMATRIX identity() {
  D3DMATRIX m;
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Any unknown value maps to GL_ALWAYS, as D3DCMP_ALWAYS does.
GLenum compareFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

}  // namespace

// Direct3D's defaults: every render state (the depth test on only with the automatic
// depth buffer), the viewport over the whole back buffer, identity world, view and
// projection.
void Device::resetStates() {
  // renderStates_ is indexed by state number; states missing from the table read as 0.
  std::memset(renderStates_, 0, sizeof renderStates_);
  for (const StateInfo &info : kStates) renderStates_[info.state] = info.value;
  // The table's TRUE default is overridden when no automatic depth buffer was requested.
  renderStates_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  viewport_ = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
  // Only these three matrices are stored; GetTransform reports identity for any other valid
  // transform that was never set.
  transforms_[D3DTS_WORLD] = transforms_[D3DTS_VIEW] = transforms_[D3DTS_PROJECTION] = identity();
}

HRESULT STDMETHODCALLTYPE Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix) {
  GW_TRACE(Module::D3D9, "SetTransform", "%d, %p", State, static_cast<const void *>(pMatrix));
  if (!pMatrix || !validTransform(State)) return D3DERR_INVALIDCALL;
  // A missing key is inserted on first set.
  transforms_[State] = *pMatrix;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX *pMatrix) {
  if (!pMatrix || !validTransform(State)) return D3DERR_INVALIDCALL;
  auto it = transforms_.find(State);
  *pMatrix = it == transforms_.end() ? identity() : it->second;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::SetViewport(const D3DVIEWPORT9 *pViewport) {
  GW_TRACE(Module::D3D9, "SetViewport", "%p", static_cast<const void *>(pViewport));
  if (!pViewport) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT9 &v = *pViewport;
  // The viewport must lie inside the render target.
  if (uint64_t(v.X) + v.Width > pp_.BackBufferWidth || uint64_t(v.Y) + v.Height > pp_.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  viewport_ = v;
  // glViewport takes effect at once, so this device's context must be current.
  makeCurrent();
  applyViewport();
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetViewport(D3DVIEWPORT9 *pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  *pViewport = viewport_;
  return D3D_OK;
}

// Direct3D's viewport rows count from the top of the render target, GL's from the bottom.
void Device::applyViewport() {
  // For example, with a back buffer 600 high, Y 100 and Height 200, GL's y is 300.
  glViewport(GLint(viewport_.X), GLint(pp_.BackBufferHeight - viewport_.Y - viewport_.Height),
             GLsizei(viewport_.Width), GLsizei(viewport_.Height));
  if (es_)
    glDepthRangef(viewport_.MinZ, viewport_.MaxZ);
  else
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
}

HRESULT STDMETHODCALLTYPE Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  GW_TRACE(Module::D3D9, "SetRenderState", "%d, 0x%x", State, Value);
  const StateInfo *info = stateInfo(State);
  // An unknown state fails and is reported once.
  if (!info) {
    diagOnce(Module::D3D9, "SetRenderState", "render state %d is unknown to this layer", State);
    return D3DERR_INVALIDCALL;
  }
  // Setting the default value again stays silent.
  if (!info->modelled && Value != info->value)
    diagOnce(Module::D3D9, "SetRenderState", "render state %d is stored but has no effect in this layer",
             State);
  // The value is stored as given, and applyRenderStates treats anything but D3DZB_FALSE as
  // z-testing on.
  if (State == D3DRS_ZENABLE && Value == D3DZB_USEW)
    diagOnce(Module::D3D9, "SetRenderState", "w-buffering is not supported; z-buffering is used");
  renderStates_[State] = Value;
  // The GL state is not touched here; applyRenderStates applies it before the next draw.
  statesDirty_ = true;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD *pValue) {
  if (!pValue || !stateInfo(State)) return D3DERR_INVALIDCALL;
  *pValue = renderStates_[State];
  return D3D_OK;
}

void Device::applyRenderStates() {
  // The state is applied only after something has changed it: SetRenderState, Clear and Present
  // all set the flag.
  if (!statesDirty_) return;
  // Scissor, blending and stencil are switched off on each pass because none of their states are
  // modelled.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  // The depth test needs both an automatic depth buffer and ZENABLE other than FALSE.
  if (hasDepth_ && renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compareFunc(renderStates_[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // The depth mask follows ZWRITEENABLE even when the test is off.
  glDepthMask(renderStates_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  // The framebuffer keeps Direct3D's orientation, so what runs clockwise on screen
  // runs clockwise in window coordinates too.
  switch (renderStates_[D3DRS_CULLMODE]) {
    // With glFrontFace(GL_CCW) set in init, clockwise triangles are GL's back faces, so D3DCULL_CW
    // culls GL_BACK.
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    // D3DCULL_CCW, the default, culls counter-clockwise triangles, which are GL's front faces.
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    // D3DCULL_NONE and any unknown value disable culling.
    default: glDisable(GL_CULL_FACE); break;
  }
  const DWORD fill = renderStates_[D3DRS_FILLMODE];
  // ES has no polygon mode: DrawIndexedPrimitive draws the outlines itself.
  if (!es_)
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                     : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                 : GL_FILL);
  const DWORD write = renderStates_[D3DRS_COLORWRITEENABLE];
  // Bits 1, 2, 4 and 8 enable red, green, blue and alpha; for example, 0x7 writes colour but not
  // alpha.
  glColorMask(write & 1, (write >> 1) & 1, (write >> 2) & 1, (write >> 3) & 1);
  // Cleared last, so the next call does nothing until a state changes.
  statesDirty_ = false;
}

}  // namespace glintwork
