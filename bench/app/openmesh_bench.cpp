// The cost of opening a large scan and of drawing it: a torus of 1,000,000
// vertices in 1,000,000 four-sided faces (2,000,000 fan triangles, 32-bit
// indices), written once as binary little-endian and as ascii PLY, opened with
// openUserMesh on the real layer (offscreen) after the program's own set-up chain,
// then drawn with renderFrame. Each frame ends with glFinish so the time covers
// llvmpipe's rendering. Run from the folder that holds data/ and hlsl/:
//   cd build/bin && SDL_VIDEODRIVER=offscreen ./glintwork_openmesh_bench
#include "catalogue/catalogue.h"
#include "catalogue/usermesh.h"
#include "render/meshbuffers.h"
#include "render/renderer.h"
#include "bench_renderer.h"

#include <GL/gl.h>  // after <windows.h>, as on Windows
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRings = 1000;  // around the torus
constexpr int kSides = 1000;  // around its tube

void torusPoint(int ring, int side, float *xyz) {
  const double u = 2 * M_PI * ring / kRings, v = 2 * M_PI * side / kSides;
  xyz[0] = static_cast<float>((30 + 12 * std::cos(v)) * std::cos(u));
  xyz[1] = static_cast<float>(12 * std::sin(v));
  xyz[2] = static_cast<float>((30 + 12 * std::cos(v)) * std::sin(u));
}

// The torus as a PLY file in the temporary folder, written on first use.
// The benchmark's paths are ASCII: their Windows names are the same characters.
std::wstring widePath(const std::string &path) { return std::wstring(path.begin(), path.end()); }

std::string torusFile(bool binary) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            (binary ? "glintwork-torus-1m-le.ply" : "glintwork-torus-1m.ply"))
                               .string();
  if (std::filesystem::exists(path)) return path;
  FILE *file = std::fopen(path.c_str(), "wb");
  std::fprintf(file,
               "ply\nformat %s 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
               "element face %d\nproperty list uchar int vertex_indices\nend_header\n",
               binary ? "binary_little_endian" : "ascii", kRings * kSides, kRings * kSides);
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSides; ++j) {
      float xyz[3];
      torusPoint(i, j, xyz);
      if (binary)
        std::fwrite(xyz, sizeof xyz, 1, file);
      else
        std::fprintf(file, "%g %g %g\n", xyz[0], xyz[1], xyz[2]);
    }
  }
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSides; ++j) {
      // Counter-clockwise seen from outside, as the catalogue's faces.
      const int32_t quad[4] = {i * kSides + j, i * kSides + (j + 1) % kSides,
                               ((i + 1) % kRings) * kSides + (j + 1) % kSides,
                               ((i + 1) % kRings) * kSides + j};
      if (binary) {
        std::fputc(4, file);
        std::fwrite(quad, sizeof quad, 1, file);
      } else {
        std::fprintf(file, "4 %d %d %d %d\n", quad[0], quad[1], quad[2], quad[3]);
      }
    }
  }
  std::fclose(file);
  return path;
}

void BM_OpenMesh(benchmark::State &state) {
  Renderer *renderer = benchRenderer("open mesh bench");
  if (renderer == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  const bool binary = state.range(0) != 0;
  const std::string path = torusFile(binary);
  for (auto _ : state) {
    std::string reason;
    if (!openUserMesh(*renderer, widePath(path).c_str(), &reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
  }
  const MeshBuffers &mesh = *renderer->meshes[openedMeshSlot];
  state.SetLabel(std::string(binary ? "binary little-endian" : "ascii") + ", " +
                 std::to_string(mesh.vertexCount) + " vertices, " + std::to_string(mesh.faceCount) +
                 " triangles");
}
BENCHMARK(BM_OpenMesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderOpenedMesh(benchmark::State &state) {
  Renderer *renderer = benchRenderer("open mesh bench");
  if (renderer == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  std::string reason;
  if (!hasOpenedMesh(*renderer) && !openUserMesh(*renderer, widePath(torusFile(true)).c_str(), &reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  renderer->currentMesh = openedMeshSlot;
  for (auto _ : state) {
    renderFrame(*renderer, 1.0f / 60.0f);
    glFinish();
  }
  state.SetLabel(std::to_string(renderer->meshes[openedMeshSlot]->faceCount) + " triangles");
}
BENCHMARK(BM_RenderOpenedMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
