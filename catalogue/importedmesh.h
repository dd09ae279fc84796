// A mesh as the import hands it over: the vertex and face arrays, which belong to
// the holder and are freed with it once the mesh is on the device. Private to the
// catalogue room (the catalogue and the user's mesh).
#pragma once

#include <cstdint>

#include "mesh/meshimport.h"
#include "render/meshbuffers.h"

struct ImportedMesh {
  MeshVertex *vertices = nullptr;
  int32_t vertexCount = 0;
  MeshFace *faces = nullptr;
  int32_t faceCount = 0;

  ImportedMesh() = default;
  ImportedMesh(const ImportedMesh &) = delete;
  ImportedMesh &operator=(const ImportedMesh &) = delete;
  ~ImportedMesh() { freeMeshArrays(vertices, faces, faceCount); }
};

// The vertex buffer's records are the import's vertices, byte for byte.
static_assert(sizeof(MeshVertex) == meshVertexStride, "MeshVertex is the vertex buffer's layout");
