// Resources of the device: vertex and index buffers (a CPU copy in every pool, uploaded
// to a GL buffer on Unlock), vertex declarations, and shader objects made from the
// layer's compiled code.
#include <cstring>
#include <new>

#include "objects.h"

namespace glintwork {

// Registers with the device's children and takes a device reference, so the device outlives every
// resource the program holds. referenced_ starts true.
DeviceChild::DeviceChild(Device *device) : device_(device) {
  device_->adopt(this);
  device_->AddRef();
}

// Removes the resource from the device's set so the device will not call deviceGone on a deleted
// object.
DeviceChild::~DeviceChild() { detach(); }

void DeviceChild::unbind() {
  // Deletes only when the last binding goes and the program holds no reference.
  if (--bindings_ == 0 && !referenced_) delete this;
}

void DeviceChild::lastReferenceGone() {
  referenced_ = false;
  // device_ is copied first because the members are gone after delete this. The Release still has
  // to happen afterwards.
  Device *device = device_;
  if (bindings_ == 0) delete this;
  // The device may go now, and unbind (and so delete) this resource as it goes.
  if (device) device->Release();
}

void DeviceChild::referencedAgainWhileBound() {
  referenced_ = true;
  // Takes back the device reference given up in lastReferenceGone, so each program reference holds
  // exactly one device reference.
  if (device_) device_->AddRef();
}

void DeviceChild::detach() {
  if (device_) device_->forget(this);
  device_ = nullptr;
}

// After the device is gone, *ppDevice is set to null and the call fails. Otherwise the caller
// receives its own reference.
HRESULT DeviceChild::getDevice(IDirect3DDevice9 **ppDevice) const {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = device_;
  if (!device_) return D3DERR_INVALIDCALL;
  device_->AddRef();
  return D3D_OK;
}

// ---- Buffers ----

Buffer::Buffer(Device *device, UINT length, DWORD usage, D3DPOOL pool)
    : DeviceChild(device), usage_(usage), pool_(pool), data_(length) {}

Buffer::~Buffer() {
  // deviceGone has already deleted gl_ and cleared device_, so deletion happens here only while
  // the device lives. Its context is made current first.
  if (device_ && gl_) {
    device_->makeCurrent();
    glDeleteBuffers(1, &gl_);
  }
}

bool Buffer::createGl(GLenum target) {
  target_ = target;
  glGenBuffers(1, &gl_);
  // Each buffer goes through its own target: WebGL refuses an index buffer that was
  // ever bound as an array buffer. Unbinding the element array clears the bound
  // vertex array's, which DrawIndexedPrimitive binds again before each draw.
  glBindBuffer(target_, gl_);
  // The initial contents come from the zero-filled CPU copy. D3DUSAGE_DYNAMIC selects the dynamic
  // hint.
  glBufferData(target_, data_.size(), data_.data(),
               (usage_ & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(target_, 0);
  return glGetError() == GL_NO_ERROR;
}

void Buffer::deviceGone() {
  if (gl_) glDeleteBuffers(1, &gl_);
  gl_ = 0;
  detach();
}

HRESULT Buffer::lock(UINT offset, UINT size, void **ppbData, DWORD flags) {
  if (!ppbData) return D3DERR_INVALIDCALL;
  *ppbData = nullptr;
  // Written as size > length - offset so offset + size cannot overflow. Size 0 means up to the
  // end: for a length of 100 and an offset of 40, that is 60 bytes.
  if (offset > data_.size() || (size && size > data_.size() - offset)) return D3DERR_INVALIDCALL;
  if (size == 0) size = static_cast<UINT>(data_.size() - offset);
  *ppbData = data_.data() + offset;
  if (!(flags & D3DLOCK_READONLY)) {
    // An empty dirty range starts fresh; otherwise the ranges are merged. For example, [0,16) plus
    // a lock of 64..96 gives [0,96).
    if (dirtyBegin_ == dirtyEnd_) {
      dirtyBegin_ = offset;
      dirtyEnd_ = offset + size;
    } else {
      dirtyBegin_ = std::min<size_t>(dirtyBegin_, offset);
      dirtyEnd_ = std::max<size_t>(dirtyEnd_, size_t(offset) + size);
    }
  }
  // Locks nest, and only the unlock that brings the count back to zero uploads.
  ++locks_;
  return D3D_OK;
}

HRESULT Buffer::unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  if (--locks_ > 0 || dirtyBegin_ == dirtyEnd_) return D3D_OK;
  // Without a device or a GL buffer, the data stays in the CPU copy only.
  if (device_ && gl_) {
    device_->makeCurrent();
    glBindBuffer(target_, gl_);
    GL_CHECKED(glBufferSubData(target_, dirtyBegin_, dirtyEnd_ - dirtyBegin_, data_.data() + dirtyBegin_));
    glBindBuffer(target_, 0);
  }
  // The dirty range is cleared even when nothing was uploaded. Once the device is gone, the unlock
  // reports D3DERR_INVALIDCALL.
  dirtyBegin_ = dirtyEnd_ = 0;
  return device_ ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData,
                                             DWORD Flags) {
  GW_TRACE(Module::D3D9, "IDirect3DVertexBuffer9::Lock", "%u, %u, 0x%x", OffsetToLock, SizeToLock, Flags);
  return lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT STDMETHODCALLTYPE VertexBuffer::Unlock() {
  GW_TRACE(Module::D3D9, "IDirect3DVertexBuffer9::Unlock");
  return unlock();
}

HRESULT STDMETHODCALLTYPE VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC *pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, length(), fvf_};
  return D3D_OK;
}

HRESULT STDMETHODCALLTYPE IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) {
  GW_TRACE(Module::D3D9, "IDirect3DIndexBuffer9::Lock", "%u, %u, 0x%x", OffsetToLock, SizeToLock, Flags);
  // A read-only lock keeps the cached index range; a writing lock may change indices.
  if (!(Flags & D3DLOCK_READONLY)) cacheValid_ = false;
  return lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT STDMETHODCALLTYPE IndexBuffer::Unlock() {
  GW_TRACE(Module::D3D9, "IDirect3DIndexBuffer9::Unlock");
  cacheValid_ = false;
  return unlock();
}

HRESULT STDMETHODCALLTYPE IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC *pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, length()};
  return D3D_OK;
}

void IndexBuffer::range(UINT start, UINT count, UINT *lowest, UINT *highest) {
  // The scan is repeated only when the cache is invalid or start/count differ. For 16-bit indices
  // {5,2,9} with start 0 and count 3, the result is low 2 and high 9. A count of 0 leaves low ~0u
  // and high 0.
  if (!cacheValid_ || start != cachedStart_ || count != cachedCount_) {
    UINT low = ~0u, high = 0;
    for (UINT i = start; i < start + count; ++i) {
      UINT index;
      if (format_ == D3DFMT_INDEX16) {
        uint16_t v;
        std::memcpy(&v, &data_[i * 2], 2);
        index = v;
      } else {
        std::memcpy(&index, &data_[i * 4], 4);
      }
      low = std::min(low, index);
      high = std::max(high, index);
    }
    cachedStart_ = start;
    cachedCount_ = count;
    cachedLow_ = low;
    cachedHigh_ = high;
    cacheValid_ = true;
  }
  *lowest = cachedLow_;
  *highest = cachedHigh_;
}

// ---- Vertex declarations ----

HRESULT STDMETHODCALLTYPE VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9 *pElement, UINT *pNumElements) {
  if (!pNumElements) return D3DERR_INVALIDCALL;
  *pNumElements = static_cast<UINT>(elements_.size() + 1);
  if (pElement) {
    std::copy(elements_.begin(), elements_.end(), pElement);
    pElement[elements_.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
  }
  return D3D_OK;
}

// ---- Shaders ----

ShaderBase::~ShaderBase() {
  if (device_) {
    device_->makeCurrent();
    // Programs linked with this shader are deleted before the shader object itself.
    device_->shaderGone(this);
    if (gl_) glDeleteShader(gl_);
    if (ubo_) glDeleteBuffers(1, &ubo_);
  }
}

bool ShaderBase::createGl(std::string *log) {
  // Vertex code goes through vertexStageGlsl first; pixel code is compiled as it stands.
  if (code_.isVertexShader())
    gl_ = compileGlsl(GL_VERTEX_SHADER, vertexStageGlsl(code_.glsl).c_str(), log);
  else
    gl_ = compileGlsl(GL_FRAGMENT_SHADER, code_.glsl.c_str(), log);
  if (!gl_) return false;
  // A uniform buffer exists only when the code has a constant block. block_ is its zero-filled CPU
  // mirror.
  if (code_.blockBytes) {
    glGenBuffers(1, &ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
    glBufferData(GL_UNIFORM_BUFFER, code_.blockBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    block_.assign(code_.blockBytes, 0);
  }
  return true;
}

void ShaderBase::deviceGone() {
  if (gl_) glDeleteShader(gl_);
  if (ubo_) glDeleteBuffers(1, &ubo_);
  gl_ = ubo_ = 0;
  detach();
}

HRESULT ShaderBase::getFunction(void *pData, UINT *pSizeOfData) const {
  if (!pSizeOfData) return D3DERR_INVALIDCALL;
  const UINT bytes = static_cast<UINT>(words_.size() * 4);
  if (!pData) {
    *pSizeOfData = bytes;
    return D3D_OK;
  }
  // A too-small buffer fails with *pSizeOfData unchanged. A null pData is only a size query.
  if (*pSizeOfData < bytes) return D3DERR_INVALIDCALL;
  std::memcpy(pData, words_.data(), bytes);
  *pSizeOfData = bytes;
  return D3D_OK;
}

void ShaderBase::uploadConstants(const float (*registers)[4], uint64_t generation) {
  // uploaded_ starts at ~0, so the first call uploads for any realistic generation. Later calls
  // upload only after the registers change.
  if (!ubo_ || generation == uploaded_) return;
  // Each slot copies registerCount registers spaced registerStride bytes apart. For example,
  // firstRegister 4, count 2, stride 16 and offset 32 place c4 at 32 and c5 at 48.
  for (const ConstantSlot &slot : code_.constants)
    for (uint32_t k = 0; k < slot.registerCount; ++k)
      std::memcpy(&block_[slot.blockOffset + k * slot.registerStride], registers[slot.firstRegister + k],
                  slot.bytesPerRegister);
  glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
  GL_CHECKED(glBufferSubData(GL_UNIFORM_BUFFER, 0, block_.size(), block_.data()));
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  uploaded_ = generation;
}

}  // namespace glintwork
