// ID3DXConstantTable over float4 registers. Handles are pointers to the table's own
// records; as in D3DX, a handle argument may also be the constant's name. Only float
// constants exist (the compiler refuses others), in the FLOAT4 register set.
#include "../d3d9/com_object.h"
#include "constant_table.h"

#include <cstring>
#include <new>

namespace glintwork {
namespace {

class ConstantTable final : public Object<ID3DXConstantTable> {
 public:
  ConstantTable(DWORD version, std::vector<ConstantInfo> constants)
      : version_(version), constants_(std::move(constants)) {
    // Each desc's Name is pointed at the string inside constants_ after the move, so it refers to
    // the table's own copy; blob_ below copies these descs, Name pointers included.
    for (ConstantInfo &c : constants_) c.desc.Name = c.name.c_str();
    // The blob holds one D3DXCONSTANT_DESC per constant; with no constants it is empty, so
    // GetBufferPointer returns null and GetBufferSize returns zero.
    blob_.resize(constants_.size() * sizeof(D3DXCONSTANT_DESC));
    for (size_t i = 0; i < constants_.size(); ++i)
      std::memcpy(&blob_[i * sizeof(D3DXCONSTANT_DESC)], &constants_[i].desc, sizeof(D3DXCONSTANT_DESC));
  }

  // The table's bytes are its constant descriptions, one after the other.
  LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return blob_.empty() ? nullptr : blob_.data(); }
  DWORD STDMETHODCALLTYPE GetBufferSize() override { return static_cast<DWORD>(blob_.size()); }

  HRESULT STDMETHODCALLTYPE GetDesc(D3DXCONSTANTTABLE_DESC *pDesc) override {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Creator = "Glintwork HLSL compiler (glslang, SPIRV-Cross)";
    pDesc->Version = version_;
    pDesc->Constants = static_cast<UINT>(constants_.size());
    return D3D_OK;
  }

  HRESULT STDMETHODCALLTYPE GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC *pConstantDesc,
                                            UINT *pCount) override {
    // The handle may be a record address or a constant name; a null handle fails with
    // D3DERR_INVALIDCALL.
    const ConstantInfo *c = find(hConstant);
    if (!c) return D3DERR_INVALIDCALL;
    if (pConstantDesc) *pConstantDesc = c->desc;
    // Either out pointer may be null; the count reported is always 1.
    if (pCount) *pCount = 1;
    return D3D_OK;
  }

  D3DXHANDLE STDMETHODCALLTYPE GetConstant(D3DXHANDLE hConstant, UINT Index) override {
    // A non-null parent handle always yields null because no constant has members; at the top
    // level an Index past the end also yields null.
    if (hConstant) return nullptr;  // no structures: constants have no members
    return Index < constants_.size() ? handle(constants_[Index]) : nullptr;
  }

  D3DXHANDLE STDMETHODCALLTYPE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) override {
    GW_TRACE(Module::D3DX9, "ID3DXConstantTable::GetConstantByName", "%p, \"%s\"",
             static_cast<const void *>(hConstant), pName ? pName : "(null)");
    // Only top-level lookup is supported, and the name must match exactly, case included.
    if (hConstant || !pName) return nullptr;
    for (const ConstantInfo &c : constants_)
      if (c.name == pName) return handle(c);
    return nullptr;
  }

  HRESULT STDMETHODCALLTYPE SetFloat(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) override {
    return SetFloatArray(pDevice, hConstant, &f, 1);
  }

  // Scalars and vectors: one value per component, each element in its own register;
  // the components of a register beyond the constant's columns are kept.
  HRESULT STDMETHODCALLTYPE SetFloatArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT *pf,
                                          UINT Count) override {
    const ConstantInfo *c = find(hConstant);
    // A zero Count with a null pf passes here; for scalars and vectors the loop then writes
    // nothing.
    if (!pDevice || !c || (Count && !pf)) return D3DERR_INVALIDCALL;
    const D3DXCONSTANT_DESC &d = c->desc;
    if (d.Class == D3DXPC_MATRIX_ROWS || d.Class == D3DXPC_MATRIX_COLUMNS)
      return setMatrixFloats(pDevice, c, pf, Count);
    UINT used = 0;
    // Example: a float3[2] at register 5 with Count 6 puts pf[0..2] in register 5 and pf[3..5] in
    // register 6, keeping each w. With Count 4, register 6 gets only pf[3] in x. Floats beyond
    // RegisterCount times Columns are ignored.
    for (UINT r = 0; r < d.RegisterCount && used < Count; ++r) {
      float reg[4];
      // Read-modify-write: the register is read first so that components past Columns survive the
      // full four-float write.
      HRESULT hr = getRegister(pDevice, d.RegisterIndex + r, reg);
      if (FAILED(hr)) return hr;
      for (UINT k = 0; k < d.Columns && used < Count; ++k) reg[k] = pf[used++];
      hr = setRegisters(pDevice, d.RegisterIndex + r, reg, 1);
      if (FAILED(hr)) return hr;
    }
    return D3D_OK;
  }

  HRESULT STDMETHODCALLTYPE SetVector(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                      const D3DXVECTOR4 *pVector) override {
    GW_TRACE(Module::D3DX9, "ID3DXConstantTable::SetVector", "%p, %p", static_cast<void *>(pDevice),
             static_cast<const void *>(hConstant));
    const ConstantInfo *c = find(hConstant);
    if (!pDevice || !c || !pVector) return D3DERR_INVALIDCALL;
    const D3DXCONSTANT_DESC &d = c->desc;
    // Only the first register is written, with Columns components (at most four); the rest of that
    // register is read back and kept.
    if (d.Class != D3DXPC_SCALAR && d.Class != D3DXPC_VECTOR) return D3DERR_INVALIDCALL;
    float reg[4];
    HRESULT hr = getRegister(pDevice, d.RegisterIndex, reg);
    if (FAILED(hr)) return hr;
    std::memcpy(reg, &pVector->x, sizeof(float) * (d.Columns < 4 ? d.Columns : 4));
    return setRegisters(pDevice, d.RegisterIndex, reg, 1);
  }

  HRESULT STDMETHODCALLTYPE SetMatrix(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                      const D3DXMATRIX *pMatrix) override {
    GW_TRACE(Module::D3DX9, "ID3DXConstantTable::SetMatrix", "%p, %p", static_cast<void *>(pDevice),
             static_cast<const void *>(hConstant));
    return writeMatrix(pDevice, hConstant, pMatrix, false);
  }

  HRESULT STDMETHODCALLTYPE SetMatrixTranspose(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                               const D3DXMATRIX *pMatrix) override {
    return writeMatrix(pDevice, hConstant, pMatrix, true);
  }

 private:
  static D3DXHANDLE handle(const ConstantInfo &c) { return reinterpret_cast<D3DXHANDLE>(&c); }

  // A handle of this table, or else a constant's name.
  const ConstantInfo *find(D3DXHANDLE h) const {
    if (!h) return nullptr;
    const void *p = h;
    for (const ConstantInfo &c : constants_)
      if (p == static_cast<const void *>(&c)) return &c;
    for (const ConstantInfo &c : constants_)
      if (c.name == h) return &c;
    return nullptr;
  }

  // The vertex-shader version token has 0xFFFE in its high word; any other token selects the
  // pixel-shader register set.
  bool vertex() const { return (version_ & 0xFFFF0000u) == 0xFFFE0000u; }

  HRESULT getRegister(IDirect3DDevice9 *device, UINT reg, float out[4]) const {
    return vertex() ? device->GetVertexShaderConstantF(reg, out, 1)
                    : device->GetPixelShaderConstantF(reg, out, 1);
  }
  HRESULT setRegisters(IDirect3DDevice9 *device, UINT reg, const float *data, UINT count) const {
    return vertex() ? device->SetVertexShaderConstantF(reg, data, count)
                    : device->SetPixelShaderConstantF(reg, data, count);
  }

  // D3DX's layout: a column-major matrix keeps one column per register, so register k
  // holds column k of the D3DX matrix (its transpose); a row-major one keeps rows.
  HRESULT writeMatrix(IDirect3DDevice9 *device, D3DXHANDLE h, const D3DXMATRIX *m, bool transposed) {
    return writeMatrixTo(device, find(h), m, transposed);
  }
  HRESULT writeMatrixTo(IDirect3DDevice9 *device, const ConstantInfo *c, const D3DXMATRIX *m,
                        bool transposed) {
    if (!device || !c || !m) return D3DERR_INVALIDCALL;
    const D3DXCONSTANT_DESC &d = c->desc;
    if (d.Class != D3DXPC_MATRIX_ROWS && d.Class != D3DXPC_MATRIX_COLUMNS) return D3DERR_INVALIDCALL;
    // Registers hold columns either for a column-major matrix set plainly or for a row-major one
    // set through SetMatrixTranspose; the other two cases hold rows.
    const bool byColumn = (d.Class == D3DXPC_MATRIX_COLUMNS) != transposed;
    // Registers one matrix element spans: its column count if column-major, its row count if
    // row-major. Example: column-major float4x3 (Rows 4, Columns 3) uses 3 registers, register k
    // getting m[0..3][k].
    const UINT perElement = d.Class == D3DXPC_MATRIX_COLUMNS ? d.Columns : d.Rows;
    // Capped by RegisterCount, and never more than one element, so only the first matrix of an
    // array is written.
    const UINT registers = perElement < d.RegisterCount ? perElement : d.RegisterCount;
    // Every register is written with all four components taken from m, so unlike SetFloatArray
    // nothing already in the register is kept.
    float data[16] = {};
    for (UINT k = 0; k < registers; ++k)
      for (UINT i = 0; i < 4; ++i) data[k * 4 + i] = byColumn ? m->m[i][k] : m->m[k][i];
    return setRegisters(device, d.RegisterIndex, data, registers);
  }

  // SetFloatArray on a matrix: the floats are rows of the matrix, as D3DX takes them.
  HRESULT setMatrixFloats(IDirect3DDevice9 *device, const ConstantInfo *c, const FLOAT *pf, UINT count) {
    const D3DXCONSTANT_DESC &d = c->desc;
    // At least Rows times Columns floats are required; extra ones are ignored. Example: float3x3
    // needs 9, and m[1][0] is pf[3].
    if (count < d.Rows * d.Columns) return D3DERR_INVALIDCALL;
    D3DXMATRIX m;
    // Entries outside the matrix stay zero, so the spare components of each register written
    // become zero.
    std::memset(&m, 0, sizeof m);
    for (UINT r = 0; r < d.Rows; ++r)
      for (UINT col = 0; col < d.Columns; ++col) m.m[r][col] = pf[r * d.Columns + col];
    return writeMatrixTo(device, c, &m, false);
  }

  // Shader version token; vertex() checks it to pick the vertex or pixel constant set.
  DWORD version_;
  // Handles are addresses of these elements, so the vector must not grow or reallocate after
  // construction.
  std::vector<ConstantInfo> constants_;
  std::vector<unsigned char> blob_;
};

}  // namespace

ID3DXConstantTable *newConstantTable(DWORD version, std::vector<ConstantInfo> constants) {
  // Allocation failure returns null instead of throwing.
  return new (std::nothrow) ConstantTable(version, std::move(constants));
}

}  // namespace glintwork
