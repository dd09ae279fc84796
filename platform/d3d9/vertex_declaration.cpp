// Vertex declarations: CreateVertexDeclaration checks the elements, SetFVF builds (and
// keeps, one per code) the declaration a flexible vertex format stands for, and
// attribFormat says how GL reads each element type. Blended positions, UDEC3/DEC3N
// elements and tessellation methods are refused and reported once.
#include <new>

#include "objects.h"

namespace glintwork {

// Fills *f with the component count, the GL type, whether GL normalizes the values, and the
// element's size in bytes. Returns false for every other type.
bool attribFormat(BYTE type, AttribFormat *f) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: *f = {1, GL_FLOAT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_FLOAT2: *f = {2, GL_FLOAT, GL_FALSE, 8}; return true;
    case D3DDECLTYPE_FLOAT3: *f = {3, GL_FLOAT, GL_FALSE, 12}; return true;
    case D3DDECLTYPE_FLOAT4: *f = {4, GL_FLOAT, GL_FALSE, 16}; return true;
    // GL_BGRA as the size makes GL read the four bytes in the order a D3DCOLOR stores them, blue
    // first in memory, and hand them to the shader as red, green, blue, alpha.
    case D3DDECLTYPE_D3DCOLOR: *f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_UBYTE4: *f = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_SHORT2: *f = {2, GL_SHORT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_SHORT4: *f = {4, GL_SHORT, GL_FALSE, 8}; return true;
    case D3DDECLTYPE_UBYTE4N: *f = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_SHORT2N: *f = {2, GL_SHORT, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_SHORT4N: *f = {4, GL_SHORT, GL_TRUE, 8}; return true;
    case D3DDECLTYPE_USHORT2N: *f = {2, GL_UNSIGNED_SHORT, GL_TRUE, 4}; return true;
    case D3DDECLTYPE_USHORT4N: *f = {4, GL_UNSIGNED_SHORT, GL_TRUE, 8}; return true;
    case D3DDECLTYPE_FLOAT16_2: *f = {2, GL_HALF_FLOAT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_FLOAT16_4: *f = {4, GL_HALF_FLOAT, GL_FALSE, 8}; return true;
    default: return false;
  }
}

HRESULT STDMETHODCALLTYPE Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                                          IDirect3DVertexDeclaration9 **ppDecl) {
  GW_TRACE(Module::D3D9, "CreateVertexDeclaration", "%p", static_cast<const void *>(pVertexElements));
  if (!ppDecl) return D3DERR_INVALIDCALL;
  *ppDecl = nullptr;
  if (!pVertexElements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> elements;
  // Reads up to the end marker (Stream 0xFF). A list with no marker within MAXD3DDECLLENGTH
  // entries is refused rather than read further.
  for (UINT i = 0;; ++i) {
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
    const D3DVERTEXELEMENT9 &e = pVertexElements[i];
    if (e.Stream == 0xFF) break;
    AttribFormat format;
    // These checks come before the type check, so a bad stream, a usage past SAMPLE or an index
    // past 15 is refused without a diagnostic.
    if (e.Stream >= kStreams || e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex > 15) return D3DERR_INVALIDCALL;
    if (!attribFormat(e.Type, &format)) {
      if (e.Type == D3DDECLTYPE_UDEC3 || e.Type == D3DDECLTYPE_DEC3N)
        diagOnce(Module::D3D9, "CreateVertexDeclaration", "UDEC3 and DEC3N elements are not supported");
      return D3DERR_INVALIDCALL;
    }
    if (e.Method != D3DDECLMETHOD_DEFAULT) {
      diagOnce(Module::D3D9, "CreateVertexDeclaration", "tessellation methods are not supported");
      return D3DERR_INVALIDCALL;
    }
    // Each usage and index pair may appear only once, since shader inputs are named by that pair
    // alone.
    for (const D3DVERTEXELEMENT9 &other : elements)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    elements.push_back(e);
  }
  // An fvf of 0 marks a declaration not built from an FVF, so GetFVF reports 0 after
  // SetVertexDeclaration sets it.
  VertexDeclaration *declaration = new (std::nothrow) VertexDeclaration(this, std::move(elements), 0);
  if (!declaration) return E_OUTOFMEMORY;
  *ppDecl = declaration;
  return D3D_OK;
}

VertexDeclaration *Device::declarationForFvf(DWORD fvf, HRESULT *hr) {
  // A declaration is built once per FVF code and kept in fvfDeclarations_, so a code seen before
  // is returned without allocating.
  auto cached = fvfDeclarations_.find(fvf);
  if (cached != fvfDeclarations_.end()) return cached->second;
  std::vector<D3DVERTEXELEMENT9> elements;
  WORD offset = 0;
  // Appends an element to stream 0 at the running offset and advances the offset. The elements
  // therefore lie in the order the FVF defines, with no gaps.
  auto add = [&](BYTE type, BYTE usage, BYTE index, WORD bytes) {
    elements.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = static_cast<WORD>(offset + bytes);
  };
  // The high word holds the two-bit texture coordinate formats, so it is allowed as a whole. Any
  // bit outside these masks makes the code invalid.
  const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                      D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
  *hr = D3DERR_INVALIDCALL;
  // From here on hr is INVALIDCALL, so every nullptr return below reports it, except the
  // allocation failure.
  if (fvf & ~known) return nullptr;
  // A code with no position (0) is allowed. The blended position forms fall to the default case
  // and are refused.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16); break;
    default: diagOnce(Module::D3D9, "SetFVF", "blended positions are not supported"); return nullptr;
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15, but at most 8 texture coordinate sets are accepted.
  if (sets > 8) return nullptr;
  for (DWORD i = 0; i < sets; ++i) {
    static const BYTE types[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                 D3DDECLTYPE_FLOAT1};
    static const WORD sizes[] = {8, 12, 16, 4};
    // Each set has two bits, starting at bit 16: code 0 is two floats, 1 three, 2 four and 3 one.
    // For example, XYZ | DIFFUSE | TEX1 with code 0 gives position at 0, colour at 12 and texcoord
    // 0 at 16, so a vertex takes 24 bytes.
    const DWORD code = (fvf >> (16 + 2 * i)) & 3;
    add(types[code], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i), sizes[code]);
  }
  VertexDeclaration *declaration = new (std::nothrow) VertexDeclaration(this, std::move(elements), fvf);
  if (!declaration) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  // The device keeps it by a binding only, which does not hold the device itself.
  declaration->bind();
  // The creation reference is given up, so the binding taken just above is what keeps the cached
  // declaration alive.
  declaration->Release();
  fvfDeclarations_[fvf] = declaration;
  *hr = D3D_OK;
  return declaration;
}

HRESULT STDMETHODCALLTYPE Device::SetFVF(DWORD FVF) {
  GW_TRACE(Module::D3D9, "SetFVF", "0x%x", FVF);
  // FVF 0 unbinds the declaration instead of building an empty one.
  if (FVF == 0) {
    rebind(declaration_, static_cast<VertexDeclaration *>(nullptr));
    fvf_ = 0;
    return D3D_OK;
  }
  HRESULT hr;
  VertexDeclaration *declaration = declarationForFvf(FVF, &hr);
  // On failure nothing changes: the current declaration and fvf_ stay as they were.
  if (!declaration) return hr;
  rebind(declaration_, declaration);
  fvf_ = FVF;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetFVF(DWORD *pFVF) {
  if (!pFVF) return D3DERR_INVALIDCALL;
  *pFVF = fvf_;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl) {
  GW_TRACE(Module::D3D9, "SetVertexDeclaration", "%p", static_cast<void *>(pDecl));
  VertexDeclaration *declaration = static_cast<VertexDeclaration *>(pDecl);
  if (declaration && declaration->device() != this) return D3DERR_INVALIDCALL;
  rebind(declaration_, declaration);
  // A cached FVF declaration carries its code, so setting it this way makes GetFVF report that FVF
  // again.
  fvf_ = declaration ? declaration->fvf() : 0;
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Device::GetVertexDeclaration(IDirect3DVertexDeclaration9 **ppDecl) {
  if (!ppDecl) return D3DERR_INVALIDCALL;
  *ppDecl = declaration_;
  // The returned reference belongs to the caller. With no declaration set, it returns null and
  // still succeeds.
  if (declaration_) declaration_->AddRef();
  return D3D_OK;
}

}  // namespace glintwork
