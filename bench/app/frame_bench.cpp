// Frame cost of every catalogue mesh: the program's own set-up chain on the real
// layer (offscreen), then renderFrame for each mesh in turn. Each frame ends with
// glFinish so the time covers llvmpipe's rendering, not only the submission.
// Run from the folder that holds data/ and hlsl/:
//   cd build/bin && SDL_VIDEODRIVER=offscreen ./glintwork_frame_bench
#include "catalogue/catalogue.h"
#include "render/meshbuffers.h"
#include "render/renderer.h"
#include "bench_renderer.h"

#include <GL/gl.h>  // after <windows.h>, as on Windows
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void BM_RenderFrame(benchmark::State &state) {
  Renderer *renderer = benchRenderer("frame bench");
  if (renderer == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  renderer->currentMesh = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    renderFrame(*renderer, 1.0f / 60.0f);
    glFinish();
  }
  const MeshBuffers &mesh = *renderer->meshes[static_cast<size_t>(state.range(0))];
  state.SetLabel(meshCatalogue()[static_cast<size_t>(state.range(0))] + ", " +
                 std::to_string(mesh.faceCount) + " triangles");
}
BENCHMARK(BM_RenderFrame)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
