/* The D3DX 9 subset Glintwork calls, for non-Windows hosts: vector and matrix math in
 * D3DX's row-vector, right-handed conventions, the HLSL compiler with its constant
 * table, buffers, saving surfaces as images, and the sphere mesh. Only what the program
 * and the layer's tests use. */
#ifndef GLINTWORK_D3DX9_H
#define GLINTWORK_D3DX9_H

#include "d3d9.h"

/* ---- Math ---- */

#define D3DX_PI ((FLOAT)3.141592654f)
/* The argument is parenthesised, so D3DXToRadian(a + b) converts the whole sum. For example, 90
   degrees gives 90 × 0.0174533 ≈ 1.5708. */
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

/* It adds no fields to D3DVECTOR, so it can be passed wherever a D3DVECTOR is expected. The FLOAT*
   conversions rely on x, y and z being contiguous floats. */
struct D3DXVECTOR3 : public D3DVECTOR {
  /* Because this default constructor is not user-provided, D3DXVECTOR3 v; leaves x, y and z
     indeterminate, while D3DXVECTOR3 v{} zeroes them. */
  D3DXVECTOR3() = default;
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) { x = fx; y = fy; z = fz; }
  /* This constructor is implicit, so a plain D3DVECTOR converts silently wherever a D3DXVECTOR3 is
     expected. */
  D3DXVECTOR3(const D3DVECTOR &v) { x = v.x; y = v.y; z = v.z; }
  operator FLOAT *() { return &x; }
  operator const FLOAT *() const { return &x; }
  D3DXVECTOR3 operator+(const D3DXVECTOR3 &v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
  D3DXVECTOR3 operator-(const D3DXVECTOR3 &v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
  D3DXVECTOR3 operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
  /* The comparison is exact, component by component. 0.1f + 0.2f may differ from 0.3f, -0 equals
     +0, and a vector holding NaN is unequal even to itself. */
  bool operator==(const D3DXVECTOR3 &v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3 &v) const { return !(*this == v); }
};
typedef D3DXVECTOR3 *LPD3DXVECTOR3;

/* This vector stands alone with four contiguous floats. Passed as const float* with a count of 1,
   it fills exactly one float4 shader register. */
struct D3DXVECTOR4 {
  D3DXVECTOR4() = default;
  D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
  /* With the row-vector matrices below, w = 1 makes a point that translation moves, and w = 0
     makes a direction that translation leaves alone. */
  D3DXVECTOR4(const D3DVECTOR &v, FLOAT fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
  operator FLOAT *() { return &x; }
  operator const FLOAT *() const { return &x; }
  bool operator==(const D3DXVECTOR4 &v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  bool operator!=(const D3DXVECTOR4 &v) const { return !(*this == v); }
  FLOAT x, y, z, w;
};
typedef D3DXVECTOR4 *LPD3DXVECTOR4;

/* In D3DX's row-vector convention a point transforms as v × M, so the translation sits in _41, _42
   and _43. */
struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(const D3DMATRIX &mat) : D3DMATRIX(mat) {}
  D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
             FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
  }
  /* Indices are zero-based and unchecked, so (3, 0) is _41 and a row or column of 4 reads outside
     the matrix. */
  FLOAT &operator()(UINT row, UINT col) { return m[row][col]; }
  FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }
  operator FLOAT *() { return &_11; }
  operator const FLOAT *() const { return &_11; }
  /* For row vectors, A * B applies A first and then B. World * View * Projection therefore takes a
     model point to clip space. */
  D3DXMATRIX operator*(const D3DXMATRIX &mat) const;
  D3DXMATRIX &operator*=(const D3DXMATRIX &mat);
  bool operator==(const D3DXMATRIX &mat) const;
  bool operator!=(const D3DXMATRIX &mat) const { return !(*this == mat); }
};
typedef D3DXMATRIX *LPD3DXMATRIX;

/* As in D3DX, each of these returns pOut, so one call can be nested as an argument of another. */
D3DXMATRIX *WINAPI D3DXMatrixIdentity(D3DXMATRIX *pOut);
BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX *pM);
D3DXMATRIX *WINAPI D3DXMatrixMultiply(D3DXMATRIX *pOut, const D3DXMATRIX *pM1, const D3DXMATRIX *pM2);
D3DXMATRIX *WINAPI D3DXMatrixTranspose(D3DXMATRIX *pOut, const D3DXMATRIX *pM);
/* fovy is the vertical angle in radians and Aspect is width divided by height. The right-handed
   camera looks down −z, and zn must be positive and smaller than zf. */
D3DXMATRIX *WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX *pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
/* The basis comes from cross products with pUp. An up vector parallel to pAt − pEye gives a zero
   cross product, and no usable view results. */
D3DXMATRIX *WINAPI D3DXMatrixLookAtRH(D3DXMATRIX *pOut, const D3DXVECTOR3 *pEye, const D3DXVECTOR3 *pAt,
                                      const D3DXVECTOR3 *pUp);
/* Angles are in radians. For degrees, use D3DXToRadian, for example D3DXToRadian(45.0f). */
D3DXMATRIX *WINAPI D3DXMatrixRotationX(D3DXMATRIX *pOut, FLOAT Angle);
D3DXMATRIX *WINAPI D3DXMatrixRotationY(D3DXMATRIX *pOut, FLOAT Angle);
D3DXMATRIX *WINAPI D3DXMatrixRotationZ(D3DXMATRIX *pOut, FLOAT Angle);
D3DXMATRIX *WINAPI D3DXMatrixTranslation(D3DXMATRIX *pOut, FLOAT x, FLOAT y, FLOAT z);
D3DXMATRIX *WINAPI D3DXMatrixScaling(D3DXMATRIX *pOut, FLOAT sx, FLOAT sy, FLOAT sz);

/* TransformCoord treats the input as w = 1 and divides by the resulting w, which suits projected
   points. Vec4Transform keeps all four components and never divides. */
D3DXVECTOR3 *WINAPI D3DXVec3TransformCoord(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV, const D3DXMATRIX *pM);
D3DXVECTOR4 *WINAPI D3DXVec4Transform(D3DXVECTOR4 *pOut, const D3DXVECTOR4 *pV, const D3DXMATRIX *pM);
/* Normalizing a zero-length vector divides by zero in the math, so callers should avoid passing
   one. */
D3DXVECTOR3 *WINAPI D3DXVec3Normalize(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV);
D3DXVECTOR3 *WINAPI D3DXVec3Cross(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV1, const D3DXVECTOR3 *pV2);
D3DXVECTOR3 *WINAPI D3DXVec3Subtract(D3DXVECTOR3 *pOut, const D3DXVECTOR3 *pV1, const D3DXVECTOR3 *pV2);
FLOAT WINAPI D3DXVec3Dot(const D3DXVECTOR3 *pV1, const D3DXVECTOR3 *pV2);
FLOAT WINAPI D3DXVec3Length(const D3DXVECTOR3 *pV);

/* ---- Buffers ---- */

DECLARE_INTERFACE_(ID3DXBuffer, IUnknown) {
  /* The pointer stays valid only while the buffer holds a reference. It spans GetBufferSize bytes. */
  STDMETHOD_(LPVOID, GetBufferPointer)(THIS) PURE;
  STDMETHOD_(DWORD, GetBufferSize)(THIS) PURE;
};
typedef ID3DXBuffer *LPD3DXBUFFER;

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER *ppBuffer);

/* ---- Results ---- */

#define _FACDD 0x876
/* Severity 1 makes each of these codes a failure under FAILED. */
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)
#define D3DXERR_CANNOTMODIFYINDEXBUFFER MAKE_DDHRESULT(2900)
#define D3DXERR_INVALIDMESH MAKE_DDHRESULT(2901)
#define D3DXERR_CANNOTATTRSORT MAKE_DDHRESULT(2902)
#define D3DXERR_SKINNINGNOTSUPPORTED MAKE_DDHRESULT(2903)
#define D3DXERR_TOOMANYINFLUENCES MAKE_DDHRESULT(2904)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)

/* ---- Shader compiler and constant tables ---- */

#define D3DXSHADER_DEBUG (1 << 0)
#define D3DXSHADER_SKIPVALIDATION (1 << 1)
#define D3DXSHADER_SKIPOPTIMIZATION (1 << 2)
#define D3DXSHADER_PACKMATRIX_ROWMAJOR (1 << 3)
/* ROWMAJOR and COLUMNMAJOR are opposite choices for how matrix constants are packed, so a caller
   sets at most one of them. */
#define D3DXSHADER_PACKMATRIX_COLUMNMAJOR (1 << 4)
#define D3DXSHADER_PARTIALPRECISION (1 << 5)
#define D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT (1 << 6)
#define D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT (1 << 7)
#define D3DXSHADER_NO_PRESHADER (1 << 8)
#define D3DXSHADER_AVOID_FLOW_CONTROL (1 << 9)
#define D3DXSHADER_PREFER_FLOW_CONTROL (1 << 10)
#define D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY (1 << 12)
#define D3DXSHADER_IEEE_STRICTNESS (1 << 13)
#define D3DXSHADER_OPTIMIZATION_LEVEL0 (1 << 14)
#define D3DXSHADER_OPTIMIZATION_LEVEL1 0
/* LEVEL1 is 0, so it is the level when no level bits are set. LEVEL2 sets both bit 14 and bit 15,
   so Flags & D3DXSHADER_OPTIMIZATION_LEVEL3 is also true for LEVEL2. Compare the masked pair of
   bits instead. */
#define D3DXSHADER_OPTIMIZATION_LEVEL2 ((1 << 14) | (1 << 15))
#define D3DXSHADER_OPTIMIZATION_LEVEL3 (1 << 15)
#define D3DXSHADER_USE_LEGACY_D3DX9_31_DLL (1 << 16)

/* A handle has the type of a C string, so D3DX's constant-table calls accept a constant's name
   wherever a handle is expected. */
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE *LPD3DXHANDLE;

/* A pDefines array ends with an entry whose Name is null. A missing terminator lets the reader run
   past the array. */
typedef struct _D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

/* LOCAL is for #include "name" and SYSTEM is for #include <name>. The FORCE_DWORD members here and
   below pin each enum to 32 bits. */
typedef enum _D3DXINCLUDE_TYPE {
  D3DXINC_LOCAL = 0,
  D3DXINC_SYSTEM = 1,
  D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE;

/* Open returns the included text and its byte count. Close later receives that same pointer to
   release it. pParentData is the data of the file that holds the #include. */
DECLARE_INTERFACE(ID3DXInclude) {
  STDMETHOD(Open)(THIS_ D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID *ppData,
                  UINT *pBytes) PURE;
  STDMETHOD(Close)(THIS_ LPCVOID pData) PURE;
};
typedef ID3DXInclude *LPD3DXINCLUDE;

typedef enum _D3DXREGISTER_SET {
  D3DXRS_BOOL = 0,
  D3DXRS_INT4 = 1,
  D3DXRS_FLOAT4 = 2,
  D3DXRS_SAMPLER = 3,
  D3DXRS_FORCE_DWORD = 0x7fffffff
} D3DXREGISTER_SET;

typedef enum _D3DXPARAMETER_CLASS {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_MATRIX_COLUMNS = 3,
  D3DXPC_OBJECT = 4,
  D3DXPC_STRUCT = 5,
  D3DXPC_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_CLASS;

typedef enum _D3DXPARAMETER_TYPE {
  D3DXPT_VOID = 0,
  D3DXPT_BOOL = 1,
  D3DXPT_INT = 2,
  D3DXPT_FLOAT = 3,
  D3DXPT_STRING = 4,
  D3DXPT_TEXTURE = 5,
  D3DXPT_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_TYPE;

typedef struct _D3DXCONSTANTTABLE_DESC {
  LPCSTR Creator;
  DWORD Version;
  UINT Constants;
} D3DXCONSTANTTABLE_DESC, *LPD3DXCONSTANTTABLE_DESC;

/* RegisterCount counts registers in RegisterSet. For example, a float4x4 in D3DXRS_FLOAT4 takes
   four, and an array multiplies that by Elements. */
typedef struct _D3DXCONSTANT_DESC {
  LPCSTR Name;
  D3DXREGISTER_SET RegisterSet;
  UINT RegisterIndex;
  UINT RegisterCount;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;
  UINT StructMembers;
  UINT Bytes;
  LPCVOID DefaultValue;
} D3DXCONSTANT_DESC, *LPD3DXCONSTANT_DESC;

DECLARE_INTERFACE_(ID3DXConstantTable, ID3DXBuffer) {
  STDMETHOD(GetDesc)(THIS_ D3DXCONSTANTTABLE_DESC *pDesc) PURE;
  /* *pCount is an in/out value: on entry it gives how many descriptions pConstantDesc can hold,
     and on return it gives how many were written. */
  STDMETHOD(GetConstantDesc)(THIS_ D3DXHANDLE hConstant, D3DXCONSTANT_DESC *pConstantDesc, UINT *pCount) PURE;
  STDMETHOD_(D3DXHANDLE, GetConstant)(THIS_ D3DXHANDLE hConstant, UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetConstantByName)(THIS_ D3DXHANDLE hConstant, LPCSTR pName) PURE;
  /* Each setter writes the constant's registers on pDevice. SetMatrixTranspose stores the
     transpose, for shaders that read the other packing. */
  STDMETHOD(SetFloat)(THIS_ LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) PURE;
  STDMETHOD(SetFloatArray)(THIS_ LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT *pf,
                           UINT Count) PURE;
  STDMETHOD(SetVector)(THIS_ LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4 *pVector) PURE;
  STDMETHOD(SetMatrix)(THIS_ LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX *pMatrix) PURE;
  STDMETHOD(SetMatrixTranspose)(THIS_ LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                const D3DXMATRIX *pMatrix) PURE;
};
typedef ID3DXConstantTable *LPD3DXCONSTANTTABLE;

/* On failure, *ppErrorMsgs can carry the compiler's message text. pFunctionName names the entry
   point, and pProfile names the target, such as vs_3_0. */
HRESULT WINAPI D3DXCompileShaderFromFileW(LPCWSTR pSrcFile, const D3DXMACRO *pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                          LPD3DXBUFFER *ppShader, LPD3DXBUFFER *ppErrorMsgs,
                                          LPD3DXCONSTANTTABLE *ppConstantTable);
/* SrcDataLen is a byte count, so pSrcData needs no terminating zero. */
HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO *pDefines,
                                 LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                 LPD3DXBUFFER *ppShader, LPD3DXBUFFER *ppErrorMsgs,
                                 LPD3DXCONSTANTTABLE *ppConstantTable);
#ifdef UNICODE
/* Only the wide-character functions are declared. Without UNICODE, the undecorated names do not
   exist at all. */
#define D3DXCompileShaderFromFile D3DXCompileShaderFromFileW
#endif

/* ---- Images ---- */

typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

/* A null pSrcRect saves the whole surface. pSrcPalette matters only for palettized formats and may
   be null otherwise. */
HRESULT WINAPI D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, const PALETTEENTRY *pSrcPalette,
                                      const RECT *pSrcRect);
#ifdef UNICODE
#define D3DXSaveSurfaceToFile D3DXSaveSurfaceToFileW
#endif

/* ---- Meshes ---- */

#define D3DXMESH_32BIT 0x001
/* D3DXCreateSphere reports D3DXMESH_MANAGED from GetOptions and leaves D3DXMESH_32BIT clear, which
   matches its 16-bit index buffer. */
#define D3DXMESH_MANAGED 0x220

/* In the sphere's implementation, DrawSubset binds the FVF, stream 0 and the index buffer and then
   draws. Those bindings stay on the device afterwards, and later draws that expect other bindings
   must set their own. */
DECLARE_INTERFACE_(ID3DXBaseMesh, IUnknown) {
  STDMETHOD(DrawSubset)(THIS_ DWORD AttribId) PURE;
  STDMETHOD_(DWORD, GetNumFaces)(THIS) PURE;
  STDMETHOD_(DWORD, GetNumVertices)(THIS) PURE;
  STDMETHOD_(DWORD, GetFVF)(THIS) PURE;
  STDMETHOD_(DWORD, GetNumBytesPerVertex)(THIS) PURE;
  STDMETHOD_(DWORD, GetOptions)(THIS) PURE;
  STDMETHOD(GetDevice)(THIS_ LPDIRECT3DDEVICE9 *ppDevice) PURE;
  STDMETHOD(GetVertexBuffer)(THIS_ LPDIRECT3DVERTEXBUFFER9 *ppVB) PURE;
  STDMETHOD(GetIndexBuffer)(THIS_ LPDIRECT3DINDEXBUFFER9 *ppIB) PURE;
  STDMETHOD(LockVertexBuffer)(THIS_ DWORD Flags, LPVOID *ppData) PURE;
  STDMETHOD(UnlockVertexBuffer)(THIS) PURE;
  STDMETHOD(LockIndexBuffer)(THIS_ DWORD Flags, LPVOID *ppData) PURE;
  STDMETHOD(UnlockIndexBuffer)(THIS) PURE;
};
typedef ID3DXBaseMesh *LPD3DXBASEMESH;

DECLARE_INTERFACE_(ID3DXMesh, ID3DXBaseMesh) {
  /* The attribute buffer holds one DWORD per face, naming the subset the face belongs to. The
     sphere's faces are all 0, so only DrawSubset(0) draws anything. */
  STDMETHOD(LockAttributeBuffer)(THIS_ DWORD Flags, DWORD **ppData) PURE;
  STDMETHOD(UnlockAttributeBuffer)(THIS) PURE;
};
typedef ID3DXMesh *LPD3DXMESH;

/* Slices and Stacks must each be at least 2, and Radius must be at least 0, which also rejects
   NaN. A non-null ppAdjacency gives E_NOTIMPL. Vertices number Slices × (Stacks − 1) + 2 and may
   not exceed 65535. For example, 16 slices and 8 stacks give 114 vertices and 2 × 16 × 7 = 224
   faces. */
HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks,
                                LPD3DXMESH *ppMesh, LPD3DXBUFFER *ppAdjacency);

#endif
