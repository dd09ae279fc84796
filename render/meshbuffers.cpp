// Making and releasing one mesh's device buffers: the vertices are copied in one
// block, the indices written by the caller into the locked index buffer.
#include "meshbuffers.h"

#include <cstring>

namespace {

// Locks the whole buffer (offset and size 0) and copies vertexCount x meshVertexStride bytes in
// one block; 8 vertices copy 8 x 24 = 192 bytes. A failed lock or a null pointer returns false
// before anything is written or unlocked.
bool fillVertices(IDirect3DVertexBuffer9 *buffer, const void *vertices, int32_t vertexCount) {
  void *data = nullptr;
  if (FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
    return false;
  }
  std::memcpy(data, vertices, static_cast<size_t>(vertexCount) * meshVertexStride);
  buffer->Unlock();
  return true;
}

// The writer gets the raw locked pointer and must fill exactly triangles x 3 indices of the width
// the buffer was made with; nothing here checks how much it writes.
bool fillIndices(IDirect3DIndexBuffer9 *buffer, const MeshIndexWriter &writeIndices) {
  void *data = nullptr;
  if (FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
    return false;
  }
  writeIndices(data);
  buffer->Unlock();
  return true;
}

}  // namespace

MeshBuffers *makeMeshBuffers(IDirect3DDevice9 *device, const void *vertices, int32_t vertexCount,
                             int32_t triangles, bool wideIndices, const MeshIndexWriter &writeIndices) {
  // The record exists before any buffer, with both pointers null, so releaseMeshBuffers can undo a
  // partial make at any step.
  auto *buffers = new MeshBuffers{nullptr, nullptr, vertexCount, triangles};
  // Sizes the index buffer: 100 triangles take 100 x 3 x 4 = 1200 bytes when wide, 600 when not.
  const UINT indexSize = wideIndices ? sizeof(uint32_t) : sizeof(uint16_t);
  // The && chain stops at the first failure, so each create or fill runs only after everything
  // before it succeeded.
  const bool made =
      SUCCEEDED(device->CreateVertexBuffer(static_cast<UINT>(vertexCount) * meshVertexStride,
                                           D3DUSAGE_WRITEONLY, meshVertexFormat, D3DPOOL_MANAGED,
                                           &buffers->vertexBuffer, nullptr)) &&
      buffers->vertexBuffer != nullptr &&
      SUCCEEDED(device->CreateIndexBuffer(static_cast<UINT>(triangles) * 3 * indexSize, D3DUSAGE_WRITEONLY,
                                          wideIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &buffers->indexBuffer, nullptr)) &&
      buffers->indexBuffer != nullptr && fillVertices(buffers->vertexBuffer, vertices, vertexCount) &&
      fillIndices(buffers->indexBuffer, writeIndices);
  // Releases whichever buffers were made and frees the record; the caller sees only null.
  if (!made) {
    releaseMeshBuffers(buffers);
    return nullptr;
  }
  return buffers;
}

// The record must not be null, since its fields are read unconditionally; a buffer still null is
// skipped.
void releaseMeshBuffers(MeshBuffers *mesh) {
  if (mesh->vertexBuffer != nullptr) mesh->vertexBuffer->Release();
  if (mesh->indexBuffer != nullptr) mesh->indexBuffer->Release();
  delete mesh;
}
