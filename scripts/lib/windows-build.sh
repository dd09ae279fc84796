# shellcheck shell=bash
# The Windows cross build of the program (mingw-w64, against the real Windows
# headers and import libraries). Sourced by scripts/check-windows-build and by the
# run that compares the program under Wine with the program on the layer, which
# share its build folder: the same options, so neither reconfigures the other's.
#
# windows_build <build folder> <i686|x86_64> <folder of the eight meshes>: configures
# and builds bin/glintwork.exe there (warnings are errors when CI is "true").
windows_build() {
  local build=$1 arch=$2 data=$3 werror=OFF top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ "${CI:-}" = "true" ]; then werror=ON; fi
  cmake -S "$top" -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_WERROR="$werror" -DGLINTWORK_BUILD_TESTS=OFF \
    -DGLINTWORK_BUILD_TOOLS=OFF -DGLINTWORK_BUILD_BENCHMARKS=OFF -DGLINTWORK_DATA_DIR="$data" >/dev/null &&
    cmake --build "$build" >/dev/null
}
