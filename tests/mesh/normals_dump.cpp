// normals_dump FILE...: every imported vertex of each file as the bits of its
// position and normal, one line per vertex, so that two builds' outputs can be
// compared byte for byte (the 32-bit and 64-bit builds must agree). Exit 1 when
// a file does not import.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "mesh/meshimport.h"

namespace {

uint32_t bits(float value) {
  uint32_t b;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    std::string name = path.substr(path.find_last_of('/') + 1);
    MeshVertex *v = nullptr;
    MeshFace *f = nullptr;
    int32_t nv = 0, nf = 0;
    if (!importPlyMesh(argv[i], &v, &nv, &f, &nf)) {
      std::printf("%s: does not import\n", name.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %d vertices, %d faces\n", name.c_str(), nv, nf);
    for (int32_t k = 0; k < nv; ++k)
      std::printf("%d %08x %08x %08x %08x %08x %08x\n", k, bits(v[k].x), bits(v[k].y), bits(v[k].z),
                  bits(v[k].nx), bits(v[k].ny), bits(v[k].nz));
    freeMeshArrays(v, f, nf);
  }
  return status;
}
