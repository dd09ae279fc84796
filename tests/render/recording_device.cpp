/*
 * A Direct3D 9 test double: the device, the Direct3D object, buffers, the constant table and the
 * mesh each turn every call into one line of text on a shared log, with arguments spelled as
 * Direct3D symbols. The device owns every object it creates in per-kind vectors and labels each by
 * kind and creation count ("vb0", "ib1", "decl0"), so later calls taking those objects log the
 * label through nameOf. Fault switches copied from the device make chosen creates or locks fail
 * after they are logged. Shader constants written through the device are kept in register arrays
 * so they can be read back.
 */
#include "recording_device.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Keeps recorded order; compare clamps its length to the call's size, so a call shorter than the
// prefix never matches, and an empty prefix returns every call.
std::vector<std::string> CallLog::startingWith(const std::string &prefix) const {
  std::vector<std::string> matching;
  for (const std::string &call : calls) {
    if (call.compare(0, prefix.size(), prefix) == 0) matching.push_back(call);
  }
  return matching;
}

// Nine significant digits are enough to round-trip any float, so the logged text reads back as the
// same value: 1.0f prints "1", 0.1f prints "0.100000001".
std::string formatFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Values are separated by single spaces with none at either end; a count of zero gives an empty
// string.
std::string formatFloats(const float *values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += formatFloat(values[i]);
  }
  return text;
}

// The 4x4 array is contiguous, so its sixteen floats are read row by row from m[0][0].
std::string formatMatrix(const D3DXMATRIX &matrix) { return formatFloats(&matrix.m[0][0], 16); }

namespace {

// Lowercase and unpadded: 255 logs as "0xff".
std::string hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// Taking long long lets both signed values such as a base vertex of -3 and unsigned DWORD or UINT
// values print without wrapping.
std::string num(long long value) { return std::to_string(value); }

// Values are logged by their Direct3D names, so a failing expectation reads as
// Direct3D ("SetRenderState(D3DRS_CULLMODE, D3DCULL_CW)"); a value without a name
// here is logged as a number.
struct Name {
  DWORD value;
  const char *name;
};
// Stringizing pairs each symbol's value with its own spelling, and the cast lets enumerations and
// macros share one list type.
#define NAMED(symbol) \
  Name { static_cast<DWORD>(symbol), #symbol }

// The first exact match wins, so order matters if two listed symbols share a value; an unlisted
// value falls back to decimal, e.g. a cull mode of 7 logs "7".
std::string enumName(DWORD value, std::initializer_list<Name> names) {
  for (const Name &n : names)
    if (n.value == value) return n.name;
  return num(value);
}

// Set flags joined with " | ", bits without a name in hex; "0" for none.
std::string flagNames(DWORD value, std::initializer_list<Name> names) {
  std::string text;
  for (const Name &n : names) {
    // A name is reported only when all of its bits are present, so a multi-bit name never matches
    // on part of its bits.
    if ((value & n.value) != n.value) continue;
    text += (text.empty() ? "" : " | ") + std::string(n.name);
    // Clearing the matched bits leaves only unexplained bits behind, and a later name overlapping
    // bits already claimed cannot match again.
    value &= ~n.value;
  }
  // Leftover bits become one hex term, e.g. D3DCLEAR_TARGET plus an unnamed 0x100 gives
  // "D3DCLEAR_TARGET | 0x100"; a value of zero gives "0".
  if (value != 0 || text.empty()) text += (text.empty() ? "" : " | ") + (value != 0 ? hex(value) : "0");
  return text;
}

std::string usageName(DWORD usage) {
  return flagNames(usage,
                   {NAMED(D3DUSAGE_RENDERTARGET), NAMED(D3DUSAGE_DEPTHSTENCIL), NAMED(D3DUSAGE_WRITEONLY),
                    NAMED(D3DUSAGE_SOFTWAREPROCESSING), NAMED(D3DUSAGE_DYNAMIC)});
}

std::string poolName(D3DPOOL pool) {
  return enumName(pool, {NAMED(D3DPOOL_DEFAULT), NAMED(D3DPOOL_MANAGED), NAMED(D3DPOOL_SYSTEMMEM),
                         NAMED(D3DPOOL_SCRATCH)});
}

std::string lockName(DWORD flags) {
  return flagNames(flags, {NAMED(D3DLOCK_READONLY), NAMED(D3DLOCK_NOSYSLOCK), NAMED(D3DLOCK_NOOVERWRITE),
                           NAMED(D3DLOCK_DISCARD), NAMED(D3DLOCK_DONOTWAIT), NAMED(D3DLOCK_NO_DIRTY_UPDATE)});
}

// The position type (a field, not a flag), then the flags.
std::string fvfName(DWORD fvf) {
  // The position values are not independent bits, so the masked field is matched as a whole rather
  // than as flags, which could misreport one position type as another plus stray bits.
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  std::string text;
  if (position != 0) {
    text = enumName(position, {NAMED(D3DFVF_XYZ), NAMED(D3DFVF_XYZRHW), NAMED(D3DFVF_XYZW)});
    fvf &= ~static_cast<DWORD>(D3DFVF_POSITION_MASK);
    // A position with no other flags ends here so no trailing " | " appears; D3DFVF_XYZ plus
    // D3DFVF_DIFFUSE logs "D3DFVF_XYZ | D3DFVF_DIFFUSE", and a zero FVF falls through to flagNames
    // and logs "0".
    if (fvf == 0) return text;
    text += " | ";
  }
  return text + flagNames(fvf, {NAMED(D3DFVF_NORMAL), NAMED(D3DFVF_PSIZE), NAMED(D3DFVF_DIFFUSE),
                                NAMED(D3DFVF_SPECULAR)});
}

std::string renderStateName(D3DRENDERSTATETYPE state) {
  return enumName(
      state, {NAMED(D3DRS_ZENABLE), NAMED(D3DRS_FILLMODE), NAMED(D3DRS_ZWRITEENABLE), NAMED(D3DRS_CULLMODE),
              NAMED(D3DRS_ZFUNC), NAMED(D3DRS_LIGHTING), NAMED(D3DRS_AMBIENT)});
}

// A render state's value in the terms of that state.
std::string renderStateValue(D3DRENDERSTATETYPE state, DWORD value) {
  // Each state picks the symbol set its value belongs to; ambient is a colour and logs in hex, and
  // unlisted states log the raw number.
  switch (state) {
    case D3DRS_CULLMODE: return enumName(value, {NAMED(D3DCULL_NONE), NAMED(D3DCULL_CW), NAMED(D3DCULL_CCW)});
    case D3DRS_FILLMODE:
      return enumName(value, {NAMED(D3DFILL_POINT), NAMED(D3DFILL_WIREFRAME), NAMED(D3DFILL_SOLID)});
    case D3DRS_ZENABLE: return enumName(value, {NAMED(D3DZB_FALSE), NAMED(D3DZB_TRUE), NAMED(D3DZB_USEW)});
    case D3DRS_ZFUNC:
      return enumName(value, {NAMED(D3DCMP_NEVER), NAMED(D3DCMP_LESS), NAMED(D3DCMP_EQUAL),
                              NAMED(D3DCMP_LESSEQUAL), NAMED(D3DCMP_GREATER), NAMED(D3DCMP_NOTEQUAL),
                              NAMED(D3DCMP_GREATEREQUAL), NAMED(D3DCMP_ALWAYS)});
    case D3DRS_LIGHTING:
    // Both states are booleans, so they share the FALSE/TRUE names.
    case D3DRS_ZWRITEENABLE: return enumName(value, {NAMED(FALSE), NAMED(TRUE)});
    case D3DRS_AMBIENT: return hex(value);
    default: return num(value);
  }
}

std::string transformName(D3DTRANSFORMSTATETYPE state) {
  return enumName(state, {NAMED(D3DTS_VIEW), NAMED(D3DTS_PROJECTION), NAMED(D3DTS_WORLD)});
}

std::string primitiveName(D3DPRIMITIVETYPE type) {
  return enumName(type, {NAMED(D3DPT_POINTLIST), NAMED(D3DPT_LINELIST), NAMED(D3DPT_LINESTRIP),
                         NAMED(D3DPT_TRIANGLELIST), NAMED(D3DPT_TRIANGLESTRIP), NAMED(D3DPT_TRIANGLEFAN)});
}

std::string deviceTypeName(D3DDEVTYPE type) {
  return enumName(type, {NAMED(D3DDEVTYPE_HAL), NAMED(D3DDEVTYPE_REF), NAMED(D3DDEVTYPE_SW)});
}

// D3DDECL_END() for the end marker, else the six fields with their names.
std::string elementText(const D3DVERTEXELEMENT9 &e) {
  // Only an element equal in all six fields to the D3DDECL_END() terminator gets that spelling;
  // another element with stream 0xFF still prints as fields.
  if (e.Stream == 0xFF && e.Offset == 0 && e.Type == D3DDECLTYPE_UNUSED && e.Method == 0 && e.Usage == 0 &&
      e.UsageIndex == 0)
    return "D3DDECL_END()";
  return "{" + num(e.Stream) + " " + num(e.Offset) + " " +
         enumName(e.Type,
                  {NAMED(D3DDECLTYPE_FLOAT1), NAMED(D3DDECLTYPE_FLOAT2), NAMED(D3DDECLTYPE_FLOAT3),
                   NAMED(D3DDECLTYPE_FLOAT4), NAMED(D3DDECLTYPE_D3DCOLOR), NAMED(D3DDECLTYPE_UNUSED)}) +
         " " + enumName(e.Method, {NAMED(D3DDECLMETHOD_DEFAULT)}) + " " +
         enumName(e.Usage,
                  {NAMED(D3DDECLUSAGE_POSITION), NAMED(D3DDECLUSAGE_NORMAL), NAMED(D3DDECLUSAGE_PSIZE),
                   NAMED(D3DDECLUSAGE_TEXCOORD), NAMED(D3DDECLUSAGE_COLOR)}) +
         " " + num(e.UsageIndex) + "}";
}

// Shared by both buffer kinds; the call is logged before the fault is checked, so a failed lock
// still appears in the log, and on failure the caller's pointer is set to null. On success the
// pointer addresses the buffer's own bytes at the given offset, so writes land where indices() can
// read them; the size is only logged.
template <class Buffer>
HRESULT lockBuffer(Buffer &buffer, bool fail, const char *what, UINT offset, UINT size, void **data,
                   DWORD flags) {
  buffer.log->add(std::string(what) + ".Lock(" + buffer.label + ", " + num(offset) + ", " + num(size) + ", " +
                  lockName(flags) + ")");
  if (fail) {
    *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  *data = buffer.bytes.data() + offset;
  return D3D_OK;
}

// Addresses are compared as void pointers so one search serves every object kind; an empty string
// means "not in this list" to nameOf.
template <class Object>
std::string findName(const std::vector<std::unique_ptr<Object>> &objects, const void *object) {
  for (const auto &candidate : objects) {
    if (static_cast<const void *>(candidate.get()) == object) return candidate->label;
  }
  return "";
}

}  // namespace

// failLock was copied from the device's faults when this buffer was created.
HRESULT RecordingVertexBuffer::Lock(UINT offset, UINT size, void **data, DWORD flags) {
  return lockBuffer(*this, failLock, "VertexBuffer", offset, size, data, flags);
}

HRESULT RecordingVertexBuffer::Unlock() {
  log->add("VertexBuffer.Unlock(" + label + ")");
  return D3D_OK;
}

HRESULT RecordingIndexBuffer::Lock(UINT offset, UINT size, void **data, DWORD flags) {
  return lockBuffer(*this, failLock, "IndexBuffer", offset, size, data, flags);
}

HRESULT RecordingIndexBuffer::Unlock() {
  log->add("IndexBuffer.Unlock(" + label + ")");
  return D3D_OK;
}

// Reinterprets the written bytes as 16-bit indices, dropping a trailing odd byte: 7 bytes give 3
// indices; memcpy avoids any alignment demand on the byte store.
std::vector<uint16_t> RecordingIndexBuffer::indices() const {
  std::vector<uint16_t> values(bytes.size() / 2);
  std::memcpy(values.data(), bytes.data(), values.size() * 2);
  return values;
}

// Same read as 32-bit indices: 10 bytes give 2.
std::vector<uint32_t> RecordingIndexBuffer::indices32() const {
  std::vector<uint32_t> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

// All caps start zeroed and only the two limits are filled from the device's fields, so the code
// under test sees just those limits.
HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9 *caps) {
  log->add("GetDeviceCaps()");
  *caps = D3DCAPS9{};
  caps->MaxVertexIndex = maxVertexIndex;
  caps->MaxPrimitiveCount = maxPrimitiveCount;
  return D3D_OK;
}

// Null logs "null"; the five lists are all searched before the loop starts, the first non-empty
// label wins in the listed order, and a pointer this device did not create logs "unknown".
std::string RecordingDevice::nameOf(const void *object) const {
  if (object == nullptr) return "null";
  for (const std::string &name :
       {findName(vertexBuffers, object), findName(indexBuffers, object), findName(declarations, object),
        findName(vertexShaders, object), findName(pixelShaders, object)}) {
    if (!name.empty()) return name;
  }
  return "unknown";
}

HRESULT RecordingDevice::Present(const RECT *source, const RECT *destination, HWND window,
                                 const RGNDATA *dirty) {
  // Only whether all four arguments were null is logged, never their contents.
  const bool allNull = source == nullptr && destination == nullptr && window == nullptr && dirty == nullptr;
  log->add(allNull ? "Present(null, null, null, null)" : "Present(non-null)");
  return D3D_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9 **buffer, HANDLE *shared) {
  log->add("CreateVertexBuffer(" + num(length) + ", " + usageName(usage) + ", " + fvfName(fvf) + ", " +
           poolName(pool) + ", " + (shared == nullptr ? "null" : "handle") + ")");
  // The call is already logged, so a refused create still shows in the log and, having pushed
  // nothing, does not use up a label number.
  if (faults.createVertexBuffer) {
    return D3DERR_INVALIDCALL;
  }
  // The label number is the count before the push: the first buffer is "vb0", the next "vb1".
  vertexBuffers.push_back(
      std::make_unique<RecordingVertexBuffer>(log, "vb" + num(vertexBuffers.size()), length));
  // Copied now, so changing faults later does not affect buffers already made.
  vertexBuffers.back()->failLock = faults.lockVertexBuffer;
  *buffer = vertexBuffers.back().get();
  return D3D_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9 **buffer, HANDLE *shared) {
  log->add("CreateIndexBuffer(" + num(length) + ", " + usageName(usage) + ", " +
           enumName(format, {NAMED(D3DFMT_INDEX16), NAMED(D3DFMT_INDEX32)}) + ", " + poolName(pool) + ", " +
           (shared == nullptr ? "null" : "handle") + ")");
  if (faults.createIndexBuffer) {
    return D3DERR_INVALIDCALL;
  }
  indexBuffers.push_back(
      std::make_unique<RecordingIndexBuffer>(log, "ib" + num(indexBuffers.size()), length));
  indexBuffers.back()->failLock = faults.lockIndexBuffer;
  *buffer = indexBuffers.back().get();
  return D3D_OK;
}

HRESULT RecordingDevice::BeginScene() {
  log->add("BeginScene()");
  return D3D_OK;
}

HRESULT RecordingDevice::EndScene() {
  log->add("EndScene()");
  return D3D_OK;
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR colour, float z,
                               DWORD stencil) {
  log->add("Clear(" + num(count) + ", " + (rects == nullptr ? "null" : "rects") + ", " +
           flagNames(flags, {NAMED(D3DCLEAR_TARGET), NAMED(D3DCLEAR_ZBUFFER), NAMED(D3DCLEAR_STENCIL)}) +
           ", " + hex(colour) + ", " + formatFloat(z) + ", " + num(stencil) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) {
  log->add("SetTransform(" + transformName(state) + ", " + formatFloats(&matrix->m[0][0], 16) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  log->add("SetRenderState(" + renderStateName(state) + ", " + renderStateValue(state, value) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex,
                                              UINT vertexCount, UINT startIndex, UINT primitiveCount) {
  log->add("DrawIndexedPrimitive(" + primitiveName(type) + ", " + num(baseVertex) + ", " + num(minVertex) +
           ", " + num(vertexCount) + ", " + num(startIndex) + ", " + num(primitiveCount) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9 *elements,
                                                 IDirect3DVertexDeclaration9 **declaration) {
  std::string text = "CreateVertexDeclaration(";
  // The declaration is built and logged before the fault check; on a fault it is destroyed here
  // and nothing is stored.
  auto made = std::make_unique<RecordingDeclaration>(log, "decl" + num(declarations.size()));
  // The input must contain an element with stream 0xFF; elements are copied up to and including
  // it, so the stored list keeps its terminator.
  for (const D3DVERTEXELEMENT9 *element = elements;; ++element) {
    made->elements.push_back(*element);
    text += elementText(*element);
    if (element->Stream == 0xFF) break;
  }
  log->add(text + ")");
  if (faults.createDeclaration) {
    return D3DERR_INVALIDCALL;
  }
  declarations.push_back(std::move(made));
  *declaration = declarations.back().get();
  return D3D_OK;
}

HRESULT RecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9 *declaration) {
  log->add("SetVertexDeclaration(" + nameOf(declaration) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::SetFVF(DWORD fvf) {
  log->add("SetFVF(" + fvfName(fvf) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::CreateVertexShader(const DWORD *function, IDirect3DVertexShader9 **shader) {
  log->add(std::string("CreateVertexShader(") + (function == nullptr ? "null" : "code") + ")");
  // A null code pointer is refused as well as a set fault, and was logged as "null".
  if (faults.createVertexShader || function == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  vertexShaders.push_back(std::make_unique<RecordingVertexShader>(log, "vs" + num(vertexShaders.size())));
  *shader = vertexShaders.back().get();
  return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9 *shader) {
  log->add("SetVertexShader(" + nameOf(shader) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShaderConstantF(UINT start, const float *data, UINT count) {
  // Each register holds four floats, so count registers log count*4 values.
  log->add("SetVertexShaderConstantF(" + num(start) + ", " + formatFloats(data, static_cast<int>(count * 4)) +
           ")");
  // Stored only when the whole range fits the 256 registers: start 250 with count 6 is kept, count
  // 7 is logged but not stored.
  if (start + count <= 256) std::memcpy(vertexConstants[start], data, count * 16);
  return D3D_OK;
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset,
                                         UINT stride) {
  log->add("SetStreamSource(" + num(stream) + ", " + nameOf(buffer) + ", " + num(offset) + ", " +
           num(stride) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9 *buffer) {
  log->add("SetIndices(" + nameOf(buffer) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::CreatePixelShader(const DWORD *function, IDirect3DPixelShader9 **shader) {
  log->add(std::string("CreatePixelShader(") + (function == nullptr ? "null" : "code") + ")");
  if (faults.createPixelShader || function == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  pixelShaders.push_back(std::make_unique<RecordingPixelShader>(log, "ps" + num(pixelShaders.size())));
  *shader = pixelShaders.back().get();
  return D3D_OK;
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9 *shader) {
  log->add("SetPixelShader(" + nameOf(shader) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::SetPixelShaderConstantF(UINT start, const float *data, UINT count) {
  log->add("SetPixelShaderConstantF(" + num(start) + ", " + formatFloats(data, static_cast<int>(count * 4)) +
           ")");
  // Pixel registers number 224, so ranges are checked against that bound instead.
  if (start + count <= 224) std::memcpy(pixelConstants[start], data, count * 16);
  return D3D_OK;
}

// Reads back the register files, as the constant table does before a partial write.
HRESULT RecordingDevice::GetVertexShaderConstantF(UINT start, float *data, UINT count) {
  // The bound matches the store, so any range written here can be read back, and an out-of-range
  // read fails without touching data.
  if (start + count > 256) return D3DERR_INVALIDCALL;
  std::memcpy(data, vertexConstants[start], count * 16);
  return D3D_OK;
}

HRESULT RecordingDevice::GetPixelShaderConstantF(UINT start, float *data, UINT count) {
  if (start + count > 224) return D3DERR_INVALIDCALL;
  std::memcpy(data, pixelConstants[start], count * 16);
  return D3D_OK;
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode) {
  log->add("GetAdapterDisplayMode(" + num(adapter) + ")");
  if (failDisplayMode) {
    return D3DERR_INVALIDCALL;
  }
  *mode = D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8};
  return D3D_OK;
}

HRESULT RecordingDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 *caps) {
  log->add("GetDeviceCaps(" + num(adapter) + ", " + deviceTypeName(type) + ")");
  *caps = D3DCAPS9{};
  // Caps start zeroed and only DevCaps is filled, from the devCaps field.
  caps->DevCaps = devCaps;
  return D3D_OK;
}

HRESULT RecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                        D3DPRESENT_PARAMETERS *presentation, IDirect3DDevice9 **created) {
  log->add("CreateDevice(" + num(adapter) + ", " + deviceTypeName(type) + ", " +
           flagNames(flags,
                     {NAMED(D3DCREATE_FPU_PRESERVE), NAMED(D3DCREATE_MULTITHREADED),
                      NAMED(D3DCREATE_PUREDEVICE), NAMED(D3DCREATE_SOFTWARE_VERTEXPROCESSING),
                      NAMED(D3DCREATE_HARDWARE_VERTEXPROCESSING), NAMED(D3DCREATE_MIXED_VERTEXPROCESSING)}) +
           ")");
  // The request is recorded before the failure check, so a test can inspect what was asked for
  // even when creation fails.
  parameters = *presentation;
  behaviourFlags = flags;
  focusWindow = window;
  if (failCreateDevice) {
    return D3DERR_NOTAVAILABLE;
  }
  *created = createReturnsNull ? nullptr : device;
  return D3D_OK;
}

D3DXHANDLE RecordingConstantTable::GetConstantByName(D3DXHANDLE parent, LPCSTR name) {
  log->add(label + ".GetConstantByName(" + (parent == nullptr ? "null" : "parent") + ", " + name + ")");
  // The returned handle is the text of the stored name itself, so SetVector and SetMatrix can log
  // it as a string; an unknown name gives a null handle, later logged as "null".
  auto found = names.find(name);
  return found == names.end() ? nullptr : found->c_str();
}

HRESULT RecordingConstantTable::SetVector(LPDIRECT3DDEVICE9, D3DXHANDLE constant, const D3DXVECTOR4 *vector) {
  // The device argument is ignored; the handle is printed as text and the vector as its four
  // floats.
  log->add(label + ".SetVector(" + (constant == nullptr ? "null" : constant) + ", " +
           formatFloats(&vector->x, 4) + ")");
  return D3D_OK;
}

HRESULT RecordingConstantTable::SetMatrix(LPDIRECT3DDEVICE9, D3DXHANDLE constant, const D3DXMATRIX *matrix) {
  log->add(label + ".SetMatrix(" + (constant == nullptr ? "null" : constant) + ", " + formatMatrix(*matrix) +
           ")");
  return D3D_OK;
}

// Only the subset number is logged; nothing is drawn.
HRESULT RecordingMesh::DrawSubset(DWORD subset) {
  log->add(label + ".DrawSubset(" + num(subset) + ")");
  return D3D_OK;
}
