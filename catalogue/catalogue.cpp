// Mesh catalogue and device buffers. Vertices are copied into the buffer in one
// block (MeshVertex is the buffer's layout); each face becomes one triangle of its
// first three indices, narrowed to 16 bits.
#include "catalogue.h"

#include <cstdint>

#include "importedmesh.h"

namespace {

// Each face becomes the one triangle of its first three indices, narrowed to 16 bits.
void writeFirstTriangles(const ImportedMesh &mesh, uint16_t *indices) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const int32_t *face = mesh.faces[f].indices;
    indices[3 * f] = static_cast<uint16_t>(face[0]);
    indices[3 * f + 1] = static_cast<uint16_t>(face[1]);
    indices[3 * f + 2] = static_cast<uint16_t>(face[2]);
  }
}

}  // namespace

std::vector<std::string> meshCatalogue() {
  return {"data\\bun_zipper.ply",      "data\\bun_zipper_res2.ply",  "data\\bun_zipper_res3.ply",
          "data\\bun_zipper_res4.ply", "data\\dragon_vrip_res3.ply", "data\\dragon_vrip_res4.ply",
          "data\\happy_vrip_res3.ply", "data\\happy_vrip_res4.ply"};
}

bool createMeshBuffers(Renderer &renderer, const std::vector<std::string> &paths) {
  for (const std::string &path : paths) {
    ImportedMesh mesh;
    if (!importPlyMesh(path.c_str(), &mesh.vertices, &mesh.vertexCount, &mesh.faces, &mesh.faceCount)) {
      return false;
    }
    MeshBuffers *buffers = makeMeshBuffers(
        renderer.device, mesh.vertices, mesh.vertexCount, mesh.faceCount, false,
        [&mesh](void *indices) { writeFirstTriangles(mesh, static_cast<uint16_t *>(indices)); });
    if (buffers == nullptr) {
      return false;
    }
    renderer.meshes.push_back(buffers);
  }
  return true;
}

bool loadMeshes(Renderer &renderer) {
  if (!createMeshBuffers(renderer, meshCatalogue())) {
    return false;
  }
  if (FAILED(D3DXCreateSphere(renderer.device, 0.005f, 10, 10, &renderer.lightMarker, nullptr))) {
    return false;
  }
  renderer.device->SetFVF(meshVertexFormat);
  return true;
}
