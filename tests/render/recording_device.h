// A recording Direct3D 9 double: a device, its Direct3D object, buffers, shaders, a
// constant table and a mesh that write every call, in order, into one shared log,
// so tests can pin the renderer's call sequence and arguments (by their Direct3D
// names: "SetRenderState(D3DRS_CULLMODE, D3DCULL_CW)"). Buffers keep real memory;
// creation calls can be made to fail.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One log shared by every recording object a test builds, so the entries from the device, the
// Direct3D object, the buffers, the constant tables and the mesh end up in the order the calls
// arrived. Tests clear `calls` directly to drop their setup calls before the step they check.
struct CallLog {
  std::vector<std::string> calls;
  // Appends without merging, so a call made twice shows up twice; the test that sends the same
  // illumination value again relies on this.
  void add(const std::string &call) { calls.push_back(call); }
  // The calls whose text starts with `prefix`, in order.
  std::vector<std::string> startingWith(const std::string &prefix) const;
};

// "1.5", "0.100000001": enough digits to tell floats apart.
std::string formatFloat(float value);
// The expectations in the renderer tests show the values joined by single spaces, as in "0 0
// 0.200000003" for three floats.
std::string formatFloats(const float *values, int count);
// Tests compare matrices through this text, so two matrices match only when every element formats
// to the same digits.
std::string formatMatrix(const D3DXMATRIX &matrix);

// IUnknown with a reference count; Release logs "Release(label)" every time.
template <class Interface>
struct Recorded : Interface {
  // Not owned: the log must outlive every object that writes to it.
  CallLog *log;
  std::string label;
  // Starts at one, standing for the reference the creator of the object holds.
  ULONG references = 1;
  Recorded(CallLog *callLog, std::string name) : log(callLog), label(std::move(name)) {}
  virtual ~Recorded() = default;
  // Every interface query fails and clears the out pointer, so any code path that asks for another
  // interface gets E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // AddRef is not logged; only Release is, so expected call lists name releases but never
  // reference gains.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Logs on every call, including repeated ones, so an object released twice appears twice. The
  // count only goes down and the object stays alive; whoever holds it frees it.
  ULONG STDMETHODCALLTYPE Release() override {
    log->add("Release(" + label + ")");
    return --references;  // the test owns the objects; nothing is deleted here
  }
};

// A vertex buffer whose contents live in `bytes`. Its label appears in logged calls such as
// "SetStreamSource(0, vb5, 0, 24)".
struct RecordingVertexBuffer : Recorded<IDirect3DVertexBuffer9> {
  // Sized to the length given at creation; the fixture's 24 * 10 gives 240 bytes.
  std::vector<uint8_t> bytes;
  // A switch on this one buffer for making its Lock fail, separate from the device-wide
  // DeviceFaults switches.
  bool failLock = false;
  RecordingVertexBuffer(CallLog *callLog, std::string name, UINT length)
      : Recorded(callLog, std::move(name)), bytes(length) {}
  // The stubs that return E_NOTIMPL log nothing, so they never appear in a test's call list.
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9 **) override { return E_NOTIMPL; }
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void **data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC *) override { return E_NOTIMPL; }
};

// The index-buffer counterpart of RecordingVertexBuffer, logged under labels such as "ib5".
struct RecordingIndexBuffer : Recorded<IDirect3DIndexBuffer9> {
  // Sized to the creation length; the fixture's 6 * 4 bytes hold twelve 16-bit indices.
  std::vector<uint8_t> bytes;
  bool failLock = false;
  RecordingIndexBuffer(CallLog *callLog, std::string name, UINT length)
      : Recorded(callLog, std::move(name)), bytes(length) {}
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9 **) override { return E_NOTIMPL; }
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void **data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC *) override { return E_NOTIMPL; }
  // Views of the stored bytes as 16-bit or 32-bit indices, so tests can read what the renderer
  // wrote into a locked buffer.
  std::vector<uint16_t> indices() const;
  std::vector<uint32_t> indices32() const;
};

// GetDeclaration is a stub, so a test reads the declaration's elements from the `elements` field
// rather than through the interface.
struct RecordingDeclaration : Recorded<IDirect3DVertexDeclaration9> {
  std::vector<D3DVERTEXELEMENT9> elements;
  using Recorded::Recorded;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9 **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9 *, UINT *) override { return E_NOTIMPL; }
};

// The shaders carry only a label ("vs0", "ps0"), which is all the logged SetVertexShader and
// SetPixelShader calls need.
struct RecordingVertexShader : Recorded<IDirect3DVertexShader9> {
  using Recorded::Recorded;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9 **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFunction(void *, UINT *) override { return E_NOTIMPL; }
};

struct RecordingPixelShader : Recorded<IDirect3DPixelShader9> {
  using Recorded::Recorded;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9 **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFunction(void *, UINT *) override { return E_NOTIMPL; }
};

// Which creation calls fail (D3DERR_INVALIDCALL) or lock calls fail.
struct DeviceFaults {
  // Every switch starts false, so a freshly built device succeeds at every creation and lock.
  bool createVertexBuffer = false;
  bool createIndexBuffer = false;
  bool lockVertexBuffer = false;
  bool lockIndexBuffer = false;
  bool createDeclaration = false;
  bool createVertexShader = false;
  bool createPixelShader = false;
};

// Holds each object it creates in the vectors below, so those objects are freed with the device
// whatever Release does. Tests read the fields directly to check state.
struct RecordingDevice : Recorded<IDirect3DDevice9> {
  DeviceFaults faults;
  // The expectations show buffers labelled by creation order: the fixture's eight meshes become
  // vb0 to vb7 and ib0 to ib7.
  std::vector<std::unique_ptr<RecordingVertexBuffer>> vertexBuffers;
  std::vector<std::unique_ptr<RecordingIndexBuffer>> indexBuffers;
  std::vector<std::unique_ptr<RecordingDeclaration>> declarations;
  std::vector<std::unique_ptr<RecordingVertexShader>> vertexShaders;
  std::vector<std::unique_ptr<RecordingPixelShader>> pixelShaders;
  // The constant registers are four floats each, with 256 vertex and 224 pixel registers, all zero
  // at the start.
  float vertexConstants[256][4] = {};
  float pixelConstants[224][4] = {};
  // What GetDeviceCaps reports of a draw's limits (the layer's values by default).
  DWORD maxVertexIndex = 0xFFFFFF;
  // Both limits are compared with a draw's vertex and primitive counts; the fixture's 105 and 205
  // lie far below them.
  DWORD maxPrimitiveCount = 0xFFFFFF;

  // The label "device" is what the final "Release(device)" of the release-order test names.
  explicit RecordingDevice(CallLog *callLog) : Recorded(callLog, "device") {}

  // The label of an object this device made ("vb0", "ib1", "vs0", ...), or "null".
  std::string nameOf(const void *object) const;

  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9 **) override { return E_NOTIMPL; }
  // The device's own caps query; the renderer's choice of vertex processing is tested through
  // RecordingDirect3D's devCaps, not through this.
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9 *caps) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT *, const RECT *, HWND, const RGNDATA *) override;
  // Fails with D3DERR_INVALIDCALL when faults.createVertexBuffer is set; the fixture ignores the
  // result because it sets no faults.
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer9 **buffer, HANDLE *shared) override;
  // Fails with D3DERR_INVALIDCALL when faults.createIndexBuffer is set.
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer9 **buffer, HANDLE *shared) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR colour, float z,
                                  DWORD stencil) override;
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX *) override { return E_NOTIMPL; }
  // A viewport set by the renderer would get E_NOTIMPL and leave no entry in the log.
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9 *) override { return E_NOTIMPL; }
  // The picture test expects this E_NOTIMPL back from savePicture unchanged, and expects no file
  // to be written after it.
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9 **) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9 *, IDirect3DSurface9 *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9 **,
                                                        HANDLE *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9 *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE, DWORD *) override { return E_NOTIMPL; }
  // All six arguments are logged, as in "DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 105, 0,
  // 205)" for mesh 5 of the fixture.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex,
                                                 UINT vertexCount, UINT startIndex,
                                                 UINT primitiveCount) override;
  // Fails with D3DERR_INVALIDCALL when faults.createDeclaration is set.
  HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9 *elements,
                                                    IDirect3DVertexDeclaration9 **declaration) override;
  HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9 *declaration) override;
  HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9 **) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override;
  HRESULT STDMETHODCALLTYPE GetFVF(DWORD *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD *function,
                                               IDirect3DVertexShader9 **shader) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9 *shader) override;
  HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9 **) override { return E_NOTIMPL; }
  // Paired with the Get method below so tests can read back what was stored in vertexConstants.
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float *data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT start, float *data, UINT count) override;
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset,
                                            UINT stride) override;
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT, IDirect3DVertexBuffer9 **, UINT *, UINT *) override {
    return E_NOTIMPL;
  }
  // Logged with the buffer's label, or "null" when nameOf finds no object.
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9 *buffer) override;
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9 **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD *function, IDirect3DPixelShader9 **shader) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9 *shader) override;
  HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9 **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float *data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT start, float *data, UINT count) override;
};

// The Direct3D object: answers the display-mode and caps queries as configured and
// records the CreateDevice arguments.
struct RecordingDirect3D : Recorded<IDirect3D9> {
  // Three independent ways to fail device creation: the display-mode query fails, CreateDevice
  // fails, or CreateDevice succeeds but hands out null.
  bool failDisplayMode = false;
  bool failCreateDevice = false;
  bool createReturnsNull = false;
  // The default has the hardware transform-and-light bit, which the tests expect to lead to
  // D3DCREATE_HARDWARE_VERTEXPROCESSING.
  DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // Not owned; the test keeps the device alive for as long as the renderer uses it.
  RecordingDevice *device;  // what CreateDevice hands out
  // Copies of what CreateDevice received, kept so tests can check the presentation parameters,
  // behaviour flags and focus window.
  D3DPRESENT_PARAMETERS parameters = {};
  DWORD behaviourFlags = 0;
  HWND focusWindow = nullptr;

  RecordingDirect3D(CallLog *callLog, RecordingDevice *deviceToReturn)
      : Recorded(callLog, "direct3d"), device(deviceToReturn) {}
  // One adapter only, so the renderer's logged calls all name adapter 0.
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 *caps) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                         D3DPRESENT_PARAMETERS *parameters,
                                         IDirect3DDevice9 **device) override;
};

// A constant table whose handles are the names it knows; SetMatrix and SetVector log
// "<label>.SetMatrix(name, values)".
struct RecordingConstantTable : Recorded<ID3DXConstantTable> {
  // The only names GetConstantByName knows; the fixture passes the vertex and pixel shader
  // constant names here.
  std::set<std::string> names;
  RecordingConstantTable(CallLog *callLog, std::string name, std::set<std::string> known)
      : Recorded(callLog, std::move(name)), names(std::move(known)) {}
  // No compiled constant data stands behind this table.
  LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return nullptr; }
  DWORD STDMETHODCALLTYPE GetBufferSize() override { return 0; }
  HRESULT STDMETHODCALLTYPE GetDesc(D3DXCONSTANTTABLE_DESC *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConstantDesc(D3DXHANDLE, D3DXCONSTANT_DESC *, UINT *) override {
    return E_NOTIMPL;
  }
  // Handles come only from lookups by name; GetConstant always returns null.
  D3DXHANDLE STDMETHODCALLTYPE GetConstant(D3DXHANDLE, UINT) override { return nullptr; }
  D3DXHANDLE STDMETHODCALLTYPE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override;
  // Only SetVector and SetMatrix are recorded, so renderer code that sent single floats or float
  // arrays would get E_NOTIMPL and leave no trace.
  HRESULT STDMETHODCALLTYPE SetFloat(LPDIRECT3DDEVICE9, D3DXHANDLE, FLOAT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFloatArray(LPDIRECT3DDEVICE9, D3DXHANDLE, const FLOAT *, UINT) override {
    return E_NOTIMPL;
  }
  // Logs "<label>.SetVector(name, values)"; vector4 in the tests builds the matching value text.
  HRESULT STDMETHODCALLTYPE SetVector(LPDIRECT3DDEVICE9 device, D3DXHANDLE constant,
                                      const D3DXVECTOR4 *vector) override;
  HRESULT STDMETHODCALLTYPE SetMatrix(LPDIRECT3DDEVICE9 device, D3DXHANDLE constant,
                                      const D3DXMATRIX *matrix) override;
  HRESULT STDMETHODCALLTYPE SetMatrixTranspose(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX *) override {
    return E_NOTIMPL;
  }
};

// The light marker's mesh: DrawSubset is logged as "marker.DrawSubset(0)", and every size query
// reports zero.
struct RecordingMesh : Recorded<ID3DXMesh> {
  using Recorded::Recorded;
  HRESULT STDMETHODCALLTYPE DrawSubset(DWORD subset) override;
  DWORD STDMETHODCALLTYPE GetNumFaces() override { return 0; }
  DWORD STDMETHODCALLTYPE GetNumVertices() override { return 0; }
  DWORD STDMETHODCALLTYPE GetFVF() override { return 0; }
  DWORD STDMETHODCALLTYPE GetNumBytesPerVertex() override { return 0; }
  DWORD STDMETHODCALLTYPE GetOptions() override { return 0; }
  HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9 *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9 *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIndexBuffer(LPDIRECT3DINDEXBUFFER9 *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockVertexBuffer(DWORD, LPVOID *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockVertexBuffer() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockIndexBuffer(DWORD, LPVOID *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockIndexBuffer() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockAttributeBuffer(DWORD, DWORD **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockAttributeBuffer() override { return E_NOTIMPL; }
};
