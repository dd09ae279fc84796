// Surfaces: the back buffer as GetBackBuffer hands it out (one object per device,
// not lockable), off-screen plain surfaces in memory (A8R8G8B8 and X8R8G8B8), and
// GetRenderTargetData, which copies the back buffer into a system-memory surface
// with row 0 at the top, as Direct3D numbers rows. Left out: other formats, render
// targets and depth-stencil surfaces of their own, StretchRect, GetDC.
#include <cstring>
#include <new>

#include "objects.h"

namespace glintwork {
namespace {

bool surfaceFormat(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

// Surfaces the layer makes hold at most 2 GiB of pixels, so every offset fits an INT pitch.
constexpr uint64_t kMaxSurfaceBytes = uint64_t(1) << 31;

}  // namespace

Surface::Surface(Device *device, const D3DSURFACE_DESC &desc, bool backBuffer)
    : DeviceObject(device), desc_(desc), backBuffer_(backBuffer) {
  if (!backBuffer_) pixels_.resize(size_t(desc_.Width) * desc_.Height * 4);
}

HRESULT STDMETHODCALLTYPE Surface::GetDesc(D3DSURFACE_DESC *pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = desc_;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Surface::LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) {
  GW_TRACE(Module::D3D9, "IDirect3DSurface9::LockRect", "%p, 0x%x", static_cast<const void *>(pRect), Flags);
  if (!pLockedRect) return D3DERR_INVALIDCALL;
  pLockedRect->pBits = nullptr;
  pLockedRect->Pitch = 0;
  if (backBuffer_) {
    diagOnce(Module::D3D9, "IDirect3DSurface9::LockRect",
             "the back buffer is not lockable; copy it with GetRenderTargetData");
    return D3DERR_INVALIDCALL;
  }
  if (locked_ || !device_) return D3DERR_INVALIDCALL;
  RECT r = {0, 0, LONG(desc_.Width), LONG(desc_.Height)};
  if (pRect) {
    if (pRect->left < 0 || pRect->top < 0 || pRect->right > r.right || pRect->bottom > r.bottom ||
        pRect->left >= pRect->right || pRect->top >= pRect->bottom)
      return D3DERR_INVALIDCALL;
    r = *pRect;
  }
  pLockedRect->Pitch = INT(pitch());
  pLockedRect->pBits = pixels_.data() + size_t(r.top) * pitch() + size_t(r.left) * 4;
  locked_ = true;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Surface::UnlockRect() {
  GW_TRACE(Module::D3D9, "IDirect3DSurface9::UnlockRect");
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                                IDirect3DSurface9 **ppBackBuffer) {
  GW_TRACE(Module::D3D9, "GetBackBuffer", "%u, %u, %d", iSwapChain, iBackBuffer, Type);
  if (!ppBackBuffer) return D3DERR_INVALIDCALL;
  *ppBackBuffer = nullptr;
  if (iSwapChain != 0 || iBackBuffer >= pp_.BackBufferCount || Type != D3DBACKBUFFER_TYPE_MONO)
    return D3DERR_INVALIDCALL;
  if (iBackBuffer > 0) {
    diagOnce(Module::D3D9, "GetBackBuffer",
             "the layer draws into one back buffer; the others are not reachable");
    return D3DERR_INVALIDCALL;
  }
  if (backBuffer_) {
    backBuffer_->AddRef();
  } else {
    const D3DSURFACE_DESC desc = {pp_.BackBufferFormat, D3DRTYPE_SURFACE,    D3DUSAGE_RENDERTARGET,
                                  D3DPOOL_DEFAULT,      pp_.MultiSampleType, pp_.MultiSampleQuality,
                                  pp_.BackBufferWidth,  pp_.BackBufferHeight};
    backBuffer_ = new (std::nothrow) Surface(this, desc, true);
    if (!backBuffer_) return E_OUTOFMEMORY;
    // The device keeps it by a binding; the program's reference is the first one.
    backBuffer_->bind();
  }
  *ppBackBuffer = backBuffer_;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                              D3DPOOL Pool, IDirect3DSurface9 **ppSurface,
                                                              HANDLE *pSharedHandle) {
  GW_TRACE(Module::D3D9, "CreateOffscreenPlainSurface", "%u, %u, %d, %d", Width, Height, Format, Pool);
  if (!ppSurface) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (pSharedHandle) {
    diagOnce(Module::D3D9, "CreateOffscreenPlainSurface", "shared handles are not supported");
    return D3DERR_INVALIDCALL;
  }
  if (Width == 0 || Height == 0 || Pool == D3DPOOL_MANAGED || Pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if (!surfaceFormat(Format)) {
    diagOnce(Module::D3D9, "CreateOffscreenPlainSurface",
             "format %d is not supported; A8R8G8B8 and X8R8G8B8 are", Format);
    return D3DERR_INVALIDCALL;
  }
  if (uint64_t(Width) * Height * 4 > kMaxSurfaceBytes) return E_OUTOFMEMORY;
  const D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, 0, Pool, D3DMULTISAMPLE_NONE, 0, Width, Height};
  try {
    *ppSurface = new Surface(this, desc, false);
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetRenderTargetData(IDirect3DSurface9 *pRenderTarget,
                                                      IDirect3DSurface9 *pDestSurface) {
  GW_TRACE(Module::D3D9, "GetRenderTargetData", "%p, %p", static_cast<void *>(pRenderTarget),
           static_cast<void *>(pDestSurface));
  Surface *source = static_cast<Surface *>(pRenderTarget);
  Surface *dest = static_cast<Surface *>(pDestSurface);
  if (!source || !dest || source->device() != this || dest->device() != this) return D3DERR_INVALIDCALL;
  // From a render target to a system-memory surface of its size and format.
  const D3DSURFACE_DESC &from = source->desc(), &to = dest->desc();
  if (!source->isBackBuffer() || dest->isBackBuffer() || dest->locked() || to.Pool != D3DPOOL_SYSTEMMEM ||
      to.Format != from.Format || to.Width != from.Width || to.Height != from.Height)
    return D3DERR_INVALIDCALL;
  readBackBufferRows(dest->pixels(), dest->pitch());
  return D3D_OK;
}

void Device::readBackBufferRows(unsigned char *rows, size_t pitch) {
  makeCurrent();
  const UINT w = pp_.BackBufferWidth, h = pp_.BackBufferHeight;
  std::vector<uint32_t> bottomUp(size_t(w) * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  // BGRA bytes, as A8R8G8B8 lies in memory; GL's row 0 is the bottom one.
  GL_CHECKED(readPixelsBgra(GLsizei(w), GLsizei(h), bottomUp.data()));
  for (UINT y = 0; y < h; ++y)
    std::memcpy(rows + size_t(y) * pitch, &bottomUp[size_t(h - 1 - y) * w], size_t(w) * 4);
}

}  // namespace glintwork
