// Opening a user's PLY file as the mesh after the catalogue. The import reports a
// damaged body instead of ending the process; the device's caps decide how many
// vertices one draw can index (16-bit indices up to 65,536 vertices, 32-bit above
// when MaxVertexIndex allows) and how many triangles it can draw. The mesh is
// scaled uniformly and moved so that its bounding box is centred at (0, 0.1, 0)
// with its largest side 0.2, where the catalogue meshes sit; the normals stay as
// the import computed them, which a uniform scale and a move do not change.
#include "usermesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/meshbuffers.h"
#include "mesh/meshimport.h"

namespace {

constexpr float kFittedSide = 0.2f;
constexpr float kFittedCentreY = 0.1f;

struct ImportedMesh {
  MeshVertex *vertices = nullptr;
  int32_t vertexCount = 0;
  MeshFace *faces = nullptr;
  int32_t faceCount = 0;
  ~ImportedMesh() { freeMeshArrays(vertices, faces, faceCount); }
};

// What one draw of the device can take.
struct DrawLimits {
  int64_t vertices;   // MaxVertexIndex + 1
  int64_t triangles;  // MaxPrimitiveCount
};

DrawLimits drawLimits(IDirect3DDevice9 *device) {
  D3DCAPS9 caps = {};
  if (FAILED(device->GetDeviceCaps(&caps))) {
    // Without caps, only what every Direct3D 9 device takes: 16-bit indices.
    return {kMaxMeshVertices, std::numeric_limits<int64_t>::max()};
  }
  return {static_cast<int64_t>(caps.MaxVertexIndex) + 1, static_cast<int64_t>(caps.MaxPrimitiveCount)};
}

bool importForDevice(const char *path, const DrawLimits &limits, ImportedMesh *mesh, std::string *reason) {
  const MeshImportOptions options = userFileImportOptions(
      static_cast<int32_t>(std::min<int64_t>(limits.vertices, std::numeric_limits<int32_t>::max())));
  MeshImportResult result;
  if (importPlyMeshExplained(path, &mesh->vertices, &mesh->vertexCount, &mesh->faces, &mesh->faceCount,
                             &result, options)) {
    return true;
  }
  if (result.fault == MeshImportFault::TooManyVertices) {
    *reason = std::to_string(result.value) + (result.beyondRange ? " or more" : "") + " vertices, more than the " + std::to_string(limits.vertices) +
              " the graphics device can index";
  } else {
    *reason = describeMeshImportFault(result);
  }
  return false;
}

int64_t fanTriangleCount(const ImportedMesh &mesh) {
  int64_t triangles = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f)
    triangles += mesh.faces[f].count - 2;  // the import takes 3 or more
  return triangles;
}

bool allCoordinatesFinite(const ImportedMesh &mesh, std::string *reason) {
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    const MeshVertex &p = mesh.vertices[v];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      *reason = "vertex " + std::to_string(v) + " has a coordinate that is not a finite number";
      return false;
    }
  }
  return true;
}

// Scales uniformly and moves the positions so that the bounding box is centred at
// (0, 0.1, 0) with its largest side 0.2. A mesh of one point is only moved.
void fitToView(ImportedMesh &mesh) {
  float low[3] = {mesh.vertices[0].x, mesh.vertices[0].y, mesh.vertices[0].z};
  float high[3] = {low[0], low[1], low[2]};
  for (int32_t v = 1; v < mesh.vertexCount; ++v) {
    const float p[3] = {mesh.vertices[v].x, mesh.vertices[v].y, mesh.vertices[v].z};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
  float centre[3], side = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = low[axis] + (high[axis] - low[axis]) * 0.5f;
    side = std::max(side, high[axis] - low[axis]);
  }
  const float scale = side > 0.0f ? kFittedSide / side : 1.0f;
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    MeshVertex &p = mesh.vertices[v];
    p.x = (p.x - centre[0]) * scale;
    p.y = (p.y - centre[1]) * scale + kFittedCentreY;
    p.z = (p.z - centre[2]) * scale;
  }
}

// Face i0 i1 ... in-1 becomes the triangles (i0, ik, ik+1): the face's winding kept.
template <class Index>
void writeFans(const ImportedMesh &mesh, Index *out) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace &face = mesh.faces[f];
    for (int k = 1; k + 1 < face.count; ++k) {
      *out++ = static_cast<Index>(face.indices[0]);
      *out++ = static_cast<Index>(face.indices[k]);
      *out++ = static_cast<Index>(face.indices[k + 1]);
    }
  }
}

bool fillBuffers(MeshBuffers &buffers, const ImportedMesh &mesh, bool wideIndices) {
  void *data = nullptr;
  if (FAILED(buffers.vertexBuffer->Lock(0, 0, &data, 0)) || data == nullptr) return false;
  std::memcpy(data, mesh.vertices, static_cast<size_t>(mesh.vertexCount) * sizeof(MeshVertex));
  buffers.vertexBuffer->Unlock();
  data = nullptr;
  if (FAILED(buffers.indexBuffer->Lock(0, 0, &data, 0)) || data == nullptr) return false;
  if (wideIndices) {
    writeFans(mesh, static_cast<uint32_t *>(data));
  } else {
    writeFans(mesh, static_cast<uint16_t *>(data));
  }
  buffers.indexBuffer->Unlock();
  return true;
}

void releaseMesh(MeshBuffers *buffers) {
  if (buffers->vertexBuffer != nullptr) buffers->vertexBuffer->Release();
  if (buffers->indexBuffer != nullptr) buffers->indexBuffer->Release();
  delete buffers;
}

// The device buffers of a checked, fitted mesh; null (nothing kept) when the device
// cannot make or fill them.
MeshBuffers *createBuffers(IDirect3DDevice9 *device, const ImportedMesh &mesh, int64_t triangles) {
  // Up to 65,536 vertices 16-bit indices reach them all, as in the catalogue.
  const bool wideIndices = mesh.vertexCount > kMaxMeshVertices;
  const UINT indexSize = wideIndices ? sizeof(uint32_t) : sizeof(uint16_t);
  auto *buffers = new MeshBuffers{nullptr, nullptr, mesh.vertexCount, static_cast<int32_t>(triangles)};
  const bool ok =
      SUCCEEDED(device->CreateVertexBuffer(static_cast<UINT>(mesh.vertexCount) * sizeof(MeshVertex),
                                           D3DUSAGE_WRITEONLY, meshVertexFormat, D3DPOOL_MANAGED,
                                           &buffers->vertexBuffer, nullptr)) &&
      buffers->vertexBuffer != nullptr &&
      SUCCEEDED(device->CreateIndexBuffer(static_cast<UINT>(triangles) * 3 * indexSize, D3DUSAGE_WRITEONLY,
                                          wideIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &buffers->indexBuffer, nullptr)) &&
      buffers->indexBuffer != nullptr && fillBuffers(*buffers, mesh, wideIndices);
  if (!ok) {
    releaseMesh(buffers);
    return nullptr;
  }
  return buffers;
}

// What the device cannot take, said before anything is created.
bool fitsDevice(const ImportedMesh &mesh, int64_t triangles, const DrawLimits &limits, std::string *reason) {
  if (triangles == 0) {
    *reason = "the mesh has no faces to draw";
    return false;
  }
  if (triangles > limits.triangles) {
    *reason = std::to_string(triangles) + " triangles, more than the " + std::to_string(limits.triangles) +
              " the graphics device draws at once";
    return false;
  }
  const uint64_t indexBytes = static_cast<uint64_t>(triangles) * 3 * sizeof(uint32_t);
  const uint64_t vertexBytes = static_cast<uint64_t>(mesh.vertexCount) * sizeof(MeshVertex);
  if (indexBytes > std::numeric_limits<UINT>::max() || vertexBytes > std::numeric_limits<UINT>::max()) {
    *reason = "the mesh is too large for one vertex or index buffer";
    return false;
  }
  return true;
}

}  // namespace

bool openUserMesh(Renderer &renderer, const char *path, std::string *reason) {
  if (renderer.meshes.size() < static_cast<size_t>(openedMeshSlot)) {
    *reason = "the catalogue is not loaded";
    return false;
  }
  const DrawLimits limits = drawLimits(renderer.device);
  ImportedMesh mesh;
  if (!importForDevice(path, limits, &mesh, reason)) return false;
  const int64_t triangles = fanTriangleCount(mesh);
  if (!fitsDevice(mesh, triangles, limits, reason) || !allCoordinatesFinite(mesh, reason)) return false;
  fitToView(mesh);
  MeshBuffers *buffers = createBuffers(renderer.device, mesh, triangles);
  if (buffers == nullptr) {
    *reason = "the graphics device cannot make the mesh's buffers";
    return false;
  }
  if (hasOpenedMesh(renderer)) {
    releaseMesh(renderer.meshes[openedMeshSlot]);
    renderer.meshes[openedMeshSlot] = buffers;
  } else {
    renderer.meshes.push_back(buffers);
  }
  renderer.currentMesh = openedMeshSlot;
  return true;
}

bool hasOpenedMesh(const Renderer &renderer) {
  return renderer.meshes.size() > static_cast<size_t>(openedMeshSlot);
}
