/* The Direct3D 9 subset Glintwork calls, for non-Windows hosts: Direct3DCreate9, the
 * IDirect3D9 object, the device, the resources it draws with and its surfaces.
 * Interfaces carry the methods the program uses, with Direct3D's names and argument
 * lists, in Direct3D's order; methods the layer does not implement are not declared.
 * As the SDK's header does, it brings windows.h along. */
#ifndef GLINTWORK_D3D9_H
#define GLINTWORK_D3D9_H

#include "windows.h"
#include "unknwn.h"
#include "d3d9types.h"
#include "d3d9caps.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

/* Behaviour flags of CreateDevice */
#define D3DCREATE_FPU_PRESERVE 0x00000002L
/* Each bit is a separate option, so they combine with |. Direct3D requires exactly one of the
   three vertex-processing flags below in every CreateDevice call. */
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

/* Results */
#define _FACD3D 0x876
/* Severity 1 marks a failure, so FAILED(D3DERR_INVALIDCALL) is true. MAKE_D3DSTATUS uses severity
   0, so its codes pass SUCCEEDED even though they are not D3D_OK. Test for an exact status with
   ==. */
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)
/* D3D_OK is S_OK, which is zero, so comparing a result with D3D_OK only tells whether it was
   exactly that value. SUCCEEDED also accepts the status codes. */
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
/* DEVICELOST means the device cannot yet be reset. DEVICENOTRESET means it can now be reset.
   Present is the usual place where either one appears. */
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)

/* These forward declarations must come before the interfaces, because CreateDevice names
   IDirect3DDevice9 and the device's methods name the resource interfaces before those are declared
   below. */
interface IDirect3D9;
interface IDirect3DDevice9;
interface IDirect3DResource9;
interface IDirect3DVertexBuffer9;
interface IDirect3DIndexBuffer9;
interface IDirect3DVertexDeclaration9;
interface IDirect3DVertexShader9;
interface IDirect3DPixelShader9;
interface IDirect3DSurface9;

/* {81BDCBCA-64D4-426D-AE8D-AD0147F4275C} */
static const IID IID_IDirect3D9 = {0x81bdcbca, 0x64d4, 0x426d, {0xae, 0x8d, 0xad, 0x01, 0x47, 0xf4, 0x27, 0x5c}};
/* {D0223B96-BF7A-43FD-92BD-A43B0D82B9EB} */
static const IID IID_IDirect3DDevice9 = {0xd0223b96, 0xbf7a, 0x43fd, {0x92, 0xbd, 0xa4, 0x3b, 0x0d, 0x82, 0xb9, 0xeb}};

/* Adapter is normally D3DADAPTER_DEFAULT. Under COM rules, CreateDevice returns an interface that
   the caller owns one reference to and must Release. */
DECLARE_INTERFACE_(IDirect3D9, IUnknown) {
  STDMETHOD_(UINT, GetAdapterCount)(THIS) PURE;
  STDMETHOD(GetAdapterDisplayMode)(THIS_ UINT Adapter, D3DDISPLAYMODE *pMode) PURE;
  STDMETHOD(GetDeviceCaps)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) PURE;
  STDMETHOD(CreateDevice)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                          D3DPRESENT_PARAMETERS *pPresentationParameters,
                          IDirect3DDevice9 **ppReturnedDeviceInterface) PURE;
};

/* Declaration order sets the virtual-table slots. Inserting a method shifts every slot after it,
   so implementations and callers must be rebuilt from the same header. */
DECLARE_INTERFACE_(IDirect3DDevice9, IUnknown) {
  STDMETHOD(GetDirect3D)(THIS_ IDirect3D9 **ppD3D9) PURE;
  STDMETHOD(GetDeviceCaps)(THIS_ D3DCAPS9 *pCaps) PURE;
  /* Null rectangles present the whole back buffer to the whole window. A null hDestWindowOverride
     keeps the device's window. */
  STDMETHOD(Present)(THIS_ const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                     const RGNDATA *pDirtyRegion) PURE;
  /* The returned surface carries a reference that the caller must Release, as Get methods
     returning interfaces do here. For example, sphere.cpp's GetDevice calls AddRef before it hands
     out the pointer. */
  STDMETHOD(GetBackBuffer)(THIS_ UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                           IDirect3DSurface9 **ppBackBuffer) PURE;
  /* Length is in bytes, not vertices. D3DXCreateSphere passes the vertex count times 24 bytes for
     a position plus a normal. pSharedHandle is passed as null. */
  STDMETHOD(CreateVertexBuffer)(THIS_ UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                IDirect3DVertexBuffer9 **ppVertexBuffer, HANDLE *pSharedHandle) PURE;
  /* Length is also in bytes. With D3DFMT_INDEX16, a sphere of 224 faces needs 672 indices, which
     is 1344 bytes. That matches the indices.size() * 2 in D3DXCreateSphere. */
  STDMETHOD(CreateIndexBuffer)(THIS_ UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                               IDirect3DIndexBuffer9 **ppIndexBuffer, HANDLE *pSharedHandle) PURE;
  /* Under Direct3D's rules, the destination must be a system-memory surface with the render
     target's size and format, for example one made by CreateOffscreenPlainSurface. It can then be
     read through LockRect. */
  STDMETHOD(GetRenderTargetData)(THIS_ IDirect3DSurface9 *pRenderTarget, IDirect3DSurface9 *pDestSurface) PURE;
  STDMETHOD(CreateOffscreenPlainSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                         IDirect3DSurface9 **ppSurface, HANDLE *pSharedHandle) PURE;
  /* Draw calls belong between BeginScene and EndScene. Each BeginScene needs a matching EndScene
     before Present. */
  STDMETHOD(BeginScene)(THIS) PURE;
  STDMETHOD(EndScene)(THIS) PURE;
  /* A Count of 0 with null pRects clears the whole viewport. Flags choose which of colour, Z and
     stencil get cleared. */
  STDMETHOD(Clear)(THIS_ DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                   DWORD Stencil) PURE;
  STDMETHOD(SetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix) PURE;
  STDMETHOD(GetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, D3DMATRIX *pMatrix) PURE;
  STDMETHOD(SetViewport)(THIS_ const D3DVIEWPORT9 *pViewport) PURE;
  STDMETHOD(GetViewport)(THIS_ D3DVIEWPORT9 *pViewport) PURE;
  STDMETHOD(SetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD Value) PURE;
  STDMETHOD(GetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD *pValue) PURE;
  /* Worked with the sphere's numbers: TRIANGLELIST, base 0, min 0, NumVertices 114 and primCount
     224 read 3 × 224 = 672 indices from startIndex 0. */
  STDMETHOD(DrawIndexedPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                  UINT NumVertices, UINT startIndex, UINT primCount) PURE;
  STDMETHOD(CreateVertexDeclaration)(THIS_ const D3DVERTEXELEMENT9 *pVertexElements,
                                     IDirect3DVertexDeclaration9 **ppDecl) PURE;
  /* A vertex declaration and an FVF both describe the vertex layout, and setting either one
     replaces the other on the device. */
  STDMETHOD(SetVertexDeclaration)(THIS_ IDirect3DVertexDeclaration9 *pDecl) PURE;
  STDMETHOD(GetVertexDeclaration)(THIS_ IDirect3DVertexDeclaration9 **ppDecl) PURE;
  STDMETHOD(SetFVF)(THIS_ DWORD FVF) PURE;
  STDMETHOD(GetFVF)(THIS_ DWORD *pFVF) PURE;
  STDMETHOD(CreateVertexShader)(THIS_ const DWORD *pFunction, IDirect3DVertexShader9 **ppShader) PURE;
  STDMETHOD(SetVertexShader)(THIS_ IDirect3DVertexShader9 *pShader) PURE;
  STDMETHOD(GetVertexShader)(THIS_ IDirect3DVertexShader9 **ppShader) PURE;
  /* The count is in float4 registers, so pConstantData must hold four floats per register. A 4×4
     matrix therefore fills four registers. */
  STDMETHOD(SetVertexShaderConstantF)(THIS_ UINT StartRegister, const float *pConstantData,
                                      UINT Vector4fCount) PURE;
  STDMETHOD(GetVertexShaderConstantF)(THIS_ UINT StartRegister, float *pConstantData, UINT Vector4fCount) PURE;
  /* Stride is the byte distance between consecutive vertices. DrawSubset passes
     sizeof(SphereVertex), which is six floats or 24 bytes. */
  STDMETHOD(SetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData, UINT OffsetInBytes,
                             UINT Stride) PURE;
  STDMETHOD(GetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer9 **ppStreamData, UINT *pOffsetInBytes,
                             UINT *pStride) PURE;
  STDMETHOD(SetIndices)(THIS_ IDirect3DIndexBuffer9 *pIndexData) PURE;
  STDMETHOD(GetIndices)(THIS_ IDirect3DIndexBuffer9 **ppIndexData) PURE;
  STDMETHOD(CreatePixelShader)(THIS_ const DWORD *pFunction, IDirect3DPixelShader9 **ppShader) PURE;
  STDMETHOD(SetPixelShader)(THIS_ IDirect3DPixelShader9 *pShader) PURE;
  STDMETHOD(GetPixelShader)(THIS_ IDirect3DPixelShader9 **ppShader) PURE;
  STDMETHOD(SetPixelShaderConstantF)(THIS_ UINT StartRegister, const float *pConstantData,
                                     UINT Vector4fCount) PURE;
  STDMETHOD(GetPixelShaderConstantF)(THIS_ UINT StartRegister, float *pConstantData, UINT Vector4fCount) PURE;
};

DECLARE_INTERFACE_(IDirect3DResource9, IUnknown) {
  STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9 **ppDevice) PURE;
  STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
};

DECLARE_INTERFACE_(IDirect3DVertexBuffer9, IDirect3DResource9) {
  /* Offsets and sizes are in bytes. D3DXCreateSphere passes 0 and 0 to lock the whole buffer. The
     pointer is valid only until Unlock, which must come before the buffer is drawn. */
  STDMETHOD(Lock)(THIS_ UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetDesc)(THIS_ D3DVERTEXBUFFER_DESC *pDesc) PURE;
};

DECLARE_INTERFACE_(IDirect3DIndexBuffer9, IDirect3DResource9) {
  STDMETHOD(Lock)(THIS_ UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetDesc)(THIS_ D3DINDEXBUFFER_DESC *pDesc) PURE;
};

DECLARE_INTERFACE_(IDirect3DSurface9, IDirect3DResource9) {
  STDMETHOD(GetDesc)(THIS_ D3DSURFACE_DESC *pDesc) PURE;
  /* Rows may be padded, so step from row to row by the returned Pitch rather than by width times
     bytes per pixel. */
  STDMETHOD(LockRect)(THIS_ D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(THIS) PURE;
};

DECLARE_INTERFACE_(IDirect3DVertexDeclaration9, IUnknown) {
  STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9 **ppDevice) PURE;
  STDMETHOD(GetDeclaration)(THIS_ D3DVERTEXELEMENT9 *pElement, UINT *pNumElements) PURE;
};

DECLARE_INTERFACE_(IDirect3DVertexShader9, IUnknown) {
  STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9 **ppDevice) PURE;
  /* Under Direct3D's convention, a null pData asks only for the size in *pSizeOfData. A second
     call then fills a buffer of that size. */
  STDMETHOD(GetFunction)(THIS_ void *pData, UINT *pSizeOfData) PURE;
};

DECLARE_INTERFACE_(IDirect3DPixelShader9, IUnknown) {
  STDMETHOD(GetDevice)(THIS_ IDirect3DDevice9 **ppDevice) PURE;
  STDMETHOD(GetFunction)(THIS_ void *pData, UINT *pSizeOfData) PURE;
};

/* The LP and P spellings name the same pointer type and are kept for code written against the SDK. */
typedef IDirect3D9 *LPDIRECT3D9, *PDIRECT3D9;
typedef IDirect3DDevice9 *LPDIRECT3DDEVICE9, *PDIRECT3DDEVICE9;
typedef IDirect3DResource9 *LPDIRECT3DRESOURCE9, *PDIRECT3DRESOURCE9;
typedef IDirect3DVertexBuffer9 *LPDIRECT3DVERTEXBUFFER9, *PDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9 *LPDIRECT3DINDEXBUFFER9, *PDIRECT3DINDEXBUFFER9;
typedef IDirect3DSurface9 *LPDIRECT3DSURFACE9, *PDIRECT3DSURFACE9;
typedef IDirect3DVertexDeclaration9 *LPDIRECT3DVERTEXDECLARATION9, *PDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9 *LPDIRECT3DVERTEXSHADER9, *PDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9 *LPDIRECT3DPIXELSHADER9, *PDIRECT3DPIXELSHADER9;

/* extern "C" keeps the exported name unmangled. Callers pass D3D_SDK_VERSION. */
extern "C" IDirect3D9 *WINAPI Direct3DCreate9(UINT SDKVersion);

#endif
