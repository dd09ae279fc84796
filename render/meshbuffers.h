// One mesh on the device: a vertex buffer of 24-byte MeshVertex records and an
// index buffer of three indices per triangle. The catalogue and the user's mesh
// make them through makeMeshBuffers; the Renderer holds, draws and releases them
// (releaseMeshBuffers), so the record and its one make/release pair live here.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <functional>

struct MeshBuffers {
  IDirect3DVertexBuffer9 *vertexBuffer;
  IDirect3DIndexBuffer9 *indexBuffer;
  int32_t vertexCount;
  int32_t faceCount;  // the number of triangles drawn
};

// Position followed by normal, three floats each: a MeshVertex, whose size the
// catalogue checks against this stride.
constexpr DWORD meshVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL;
constexpr UINT meshVertexStride = 6 * sizeof(float);

// Writes the three indices of each of the mesh's triangles, 16- or 32-bit as asked,
// into the locked index buffer.
using MeshIndexWriter = std::function<void(void *indices)>;

// Makes a mesh's buffers in the managed pool, write-only: the vertex buffer with
// `vertexCount` records copied in one block from `vertices`, and the index buffer of
// `triangles` triangles (D3DFMT_INDEX32 when `wideIndices`, else D3DFMT_INDEX16)
// filled by `writeIndices`. Calls, in order: CreateVertexBuffer, CreateIndexBuffer,
// Lock and Unlock of the vertex buffer, then of the index buffer. Null, with
// whatever was made released, when the device cannot make or lock a buffer.
MeshBuffers *makeMeshBuffers(IDirect3DDevice9 *device, const void *vertices, int32_t vertexCount,
                             int32_t triangles, bool wideIndices, const MeshIndexWriter &writeIndices);

// Releases both buffers (those that exist) and frees the record.
void releaseMeshBuffers(MeshBuffers *mesh);
