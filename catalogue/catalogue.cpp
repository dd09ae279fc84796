// Mesh catalogue and device buffers. Only regular files are read (regularfile.h).
// Vertices are copied into the buffer in one
// block (MeshVertex is the buffer's layout); each face becomes one triangle of its
// first three indices, narrowed to 16 bits.
#include "catalogue.h"

#include <cstdint>
#include <cstdio>

#include "importedmesh.h"
#include "regularfile.h"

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

namespace {

std::wstring widePath(const std::string &path) {
  const int count = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (count <= 0) return L"";
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], count);
  wide.resize(static_cast<size_t>(count - 1));
  return wide;
}

// Imports one catalogue file, which must be a regular file: a FIFO or a device in
// its place is refused (on standard error) before anything waits on it.
bool importCatalogueFile(const std::string &path, ImportedMesh *mesh) {
  std::string reason;
  FILE *stream = openRegularFile(widePath(path).c_str(), &reason);
  if (stream == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  MeshImportOptions options;
  options.stream = stream;
  MeshImportResult result;
  const bool imported = importPlyMeshExplained(path.c_str(), &mesh->vertices, &mesh->vertexCount,
                                               &mesh->faces, &mesh->faceCount, &result, options);
  std::fclose(stream);
  return imported;
}

}  // namespace

bool createMeshBuffers(Renderer &renderer, const std::vector<std::string> &paths) {
  for (const std::string &path : paths) {
    ImportedMesh mesh;
    if (!importCatalogueFile(path, &mesh)) {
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
