#!/usr/bin/env bash
# Builds the host libraries the platform layer links (SDL2, SDL2_ttf with FreeType,
# glslang, SPIRV-Cross, libpng, zlib) for WebAssembly, from Debian's source
# packages, into one prefix: web_deps_build <deps folder>. Each library is built
# once per folder (a stamp file marks it); emscripten's own ports are never used,
# as they download their sources at build time.
#
# Needs a deb-src entry for the archive apt already uses (web_deps_sources adds
# one when none is there) and dpkg-dev, emscripten (scripts/deps/web.txt).

web_deps_sources() {
  if apt-get source --print-uris -qq zlib 2>/dev/null | grep -q .; then
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  local list=/etc/apt/sources.list.d/glintwork-deb-src.sources
  echo "build-web: adding a deb-src entry for Debian's archive ($list)" >&2
  $sudo tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
}

# web_deps_unpack <deps> <source package>: prints the unpacked source folder.
web_deps_unpack() {
  local deps=$1 pkg=$2
  mkdir -p "$deps/src/$pkg" || return 1
  if [ ! -f "$deps/src/$pkg/.unpacked" ]; then
    (cd "$deps/src/$pkg" && apt-get source -qq "$pkg" >/dev/null 2>"$deps/src/$pkg/apt.log") || {
      cat "$deps/src/$pkg/apt.log" >&2
      return 1
    }
    touch "$deps/src/$pkg/.unpacked"
  fi
  find "$deps/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -1
}

# web_deps_cmake <deps> <name> <source folder> [cmake options...]
web_deps_cmake() {
  local deps=$1 name=$2 src=$3
  shift 3
  local build="$deps/build/$name" prefix="$deps/prefix"
  local started=$SECONDS
  echo "build-web: building $name for WebAssembly" >&2
  rm -rf "$build"
  nice -n 10 emcmake cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0077=NEW "$@" >"$deps/$name.log" 2>&1 &&
    nice -n 10 cmake --build "$build" -j "${WEB_DEPS_JOBS:-2}" >>"$deps/$name.log" 2>&1 &&
    cmake --install "$build" >>"$deps/$name.log" 2>&1 || {
      tail -30 "$deps/$name.log" >&2
      echo "build-web: $name failed; the whole log is $deps/$name.log" >&2
      return 1
    }
  echo "build-web: $name built in $((SECONDS - started)) s" >&2
}

# zlib's CMake build wants the Windows resource file Debian's source leaves out;
# its own configure script builds the static library alone.
web_deps_zlib() {
  local deps=$1
  [ -f "$deps/stamp-zlib" ] && return 0
  local src started=$SECONDS
  src=$(web_deps_unpack "$deps" zlib) && [ -n "$src" ] || return 1
  echo "build-web: building zlib for WebAssembly" >&2
  (cd "$src" && nice -n 10 emconfigure ./configure --static --prefix="$deps/prefix" &&
    nice -n 10 emmake make -j "${WEB_DEPS_JOBS:-2}" libz.a && emmake make install) >"$deps/zlib.log" 2>&1 || {
    tail -30 "$deps/zlib.log" >&2
    echo "build-web: zlib failed; the whole log is $deps/zlib.log" >&2
    return 1
  }
  echo "build-web: zlib built in $((SECONDS - started)) s" >&2
  touch "$deps/stamp-zlib"
}

# What this machine builds with, as a recorded file of configure answers names it:
# "<source package>_<version> emscripten-<version>" (web_deps_recorded).
web_deps_toolchain() {
  local deps=$1 pkg=$2 dsc
  dsc=$(find "$deps/src/$pkg" -maxdepth 1 -name "${pkg}_*.dsc" | head -1)
  echo "$(basename "${dsc%.dsc}") emscripten-$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
}

# A library's configure checks each compile and link a program through emcc, a
# few seconds apiece: SDL2 has about 160 of them. Their answers, recorded once
# from a full configure (web_deps_record_checks), are handed to CMake's configure
# as an initial cache (web/deps/<name>-checks.cmake), so the checks are not run
# again; only for the source and emscripten versions the file was recorded with.
web_deps_recorded() {
  local deps=$1 name=$2 pkg=$3 file recorded
  file="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/web/deps/$name-checks.cmake"
  [ -f "$file" ] || return 0
  recorded=$(sed -n 's/^# recorded-for: //p' "$file")
  if [ "$recorded" = "$(web_deps_toolchain "$deps" "$pkg")" ]; then
    echo "$file"
  else
    echo "build-web: $name's recorded configure answers are for $recorded, not" \
      "$(web_deps_toolchain "$deps" "$pkg"); its checks are run" >&2
  fi
}

# web_deps_record_checks <deps> <name> <source package>: writes the answers of the
# configure checks in <name>'s build folder as a file for web/deps/.
web_deps_record_checks() {
  local deps=$1 name=$2 pkg=$3
  echo "# The answers of $name's configure checks when built for the browser, recorded"
  echo "# by web_deps_record_checks (scripts/lib/web-deps.sh) from a full configure."
  echo "# recorded-for: $(web_deps_toolchain "$deps" "$pkg")"
  sed -n -E 's/^((HAVE_[A-Za-z0-9_]+|STDC_HEADERS|LIBC_IS_GLIBC)):INTERNAL=(.*)$/set(\1 "\3" CACHE INTERNAL "")/p' \
    "$deps/build/$name/CMakeCache.txt" | sort
}

web_deps_one() {
  local deps=$1 name=$2 pkg=$3 recorded
  shift 3
  [ -f "$deps/stamp-$name" ] && return 0
  local src
  src=$(web_deps_unpack "$deps" "$pkg") && [ -n "$src" ] || return 1
  recorded=$(web_deps_recorded "$deps" "$name" "$pkg")
  web_deps_cmake "$deps" "$name" "$src" ${recorded:+-C "$recorded"} "$@" || return 1
  touch "$deps/stamp-$name"
}

web_deps_build() {
  mkdir -p "$1" || return 1
  local deps
  deps=$(cd "$1" && pwd)
  web_deps_sources || return 1
  local started=$SECONDS
  web_deps_zlib "$deps" || return 1
  web_deps_one "$deps" libpng libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DZLIB_ROOT="$deps/prefix" || return 1
  web_deps_one "$deps" freetype freetype -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_ROOT="$deps/prefix" || return 1
  web_deps_one "$deps" sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF || return 1
  web_deps_one "$deps" sdl2_ttf libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_INSTALL=ON || return 1
  web_deps_one "$deps" glslang glslang -DENABLE_OPT=OFF -DENABLE_GLSLANG_BINARIES=OFF \
    -DENABLE_SPVREMAPPER=OFF -DENABLE_CTEST=OFF -DBUILD_TESTING=OFF -DENABLE_PCH=OFF \
    -DBUILD_EXTERNAL=OFF -DSKIP_GLSLANG_INSTALL=OFF || return 1
  # The default resource limits live beside glslang's command-line tool, which does
  # not link for the browser: that one library is built and installed on its own
  # (platform/d3dx9 finds it when glslang's package does not name it).
  if [ ! -f "$deps/prefix/lib/libglslang-default-resource-limits.a" ]; then
    nice -n 10 emcmake cmake "$deps/build/glslang" -DENABLE_GLSLANG_BINARIES=ON >>"$deps/glslang.log" 2>&1 &&
      nice -n 10 cmake --build "$deps/build/glslang" --target glslang-default-resource-limits \
        >>"$deps/glslang.log" 2>&1 &&
      cp "$deps/build/glslang/StandAlone/libglslang-default-resource-limits.a" "$deps/prefix/lib/" || {
      echo "build-web: glslang's default resource limits failed; see $deps/glslang.log" >&2
      return 1
    }
  fi
  web_deps_one "$deps" spirv_cross spirv-cross -DSPIRV_CROSS_CLI=OFF \
    -DSPIRV_CROSS_ENABLE_TESTS=OFF -DSPIRV_CROSS_SHARED=OFF -DSPIRV_CROSS_STATIC=ON \
    -DSPIRV_CROSS_ENABLE_HLSL=OFF -DSPIRV_CROSS_ENABLE_MSL=OFF -DSPIRV_CROSS_ENABLE_CPP=OFF \
    -DSPIRV_CROSS_ENABLE_REFLECT=OFF -DSPIRV_CROSS_ENABLE_C_API=OFF \
    -DSPIRV_CROSS_ENABLE_UTIL=OFF || return 1
  if [ $((SECONDS - started)) -gt 0 ]; then
    echo "build-web: host libraries ready in $((SECONDS - started)) s" >&2
  fi
}
