// Fuzz target: the mesh import on a file holding the input, with the reader's
// failures reported rather than ending the process. A true result must hand out
// a drawable mesh; a reported failure must carry one of the reader's exit codes;
// either way nothing may leak. The input's last byte chooses the vertex limit:
// the catalogue's, or lifted as for 32-bit indices.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mesh/meshimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("glintwork_mesh_fuzz_" + std::to_string(getpid()) + ".ply"))
          .string();
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  MeshImportOptions options;
  options.reportReaderFailures = true;
  if (size > 0 && (data[size - 1] & 1) != 0) options.maxVertices = INT32_MAX;
  // Sometimes as a file from a user: bounded lines and the user-file checks.
  if (size > 0 && (data[size - 1] & 2) != 0) {
    options.userFile = true;
    options.lineLimit = 256;
  }
  MeshVertex *vertices = nullptr;
  MeshFace *faces = nullptr;
  int32_t vertexCount = 0, faceCount = 0;
  MeshImportResult result;
  if (importPlyMeshExplained(path.c_str(), &vertices, &vertexCount, &faces, &faceCount, &result, options)) {
    if (vertexCount < 0 || vertexCount > options.maxVertices || faceCount < 0) std::abort();
    for (int32_t i = 0; i < faceCount; ++i) {
      if (faces[i].count < 3) std::abort();
      for (int k = 0; k < faces[i].count; ++k)
        if (faces[i].indices[k] < 0 || faces[i].indices[k] >= vertexCount) std::abort();
    }
    freeMeshArrays(vertices, faces, faceCount);
  } else if (result.fault == MeshImportFault::ReaderFailed) {
    if ((result.value != 1 && result.value != -1) || result.message.empty()) std::abort();
  }
  return 0;
}
