# The PLY reader and the mesh import as libraries, defined once for every build
# that compiles them: the program's, the Windows-built tests, the fuzz targets and
# the 32-bit tests. They share one set of options, because the normals must come
# out bit for bit the same wherever they are computed:
# - no fused multiply-adds (-ffp-contract=off), so each product is rounded;
# - single precision really is single precision: on 32-bit x86 the x87 unit would
#   keep intermediates in 80 bits, so those builds do their floating point in SSE2
#   (-msse2 -mfpmath=sse). vertexnormals.cpp refuses to compile otherwise.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/GlintworkWarnings.cmake)

function(glintwork_ply_import_options target)
  if(MSVC)
    return()
  endif()
  target_compile_options(${target} PRIVATE -ffp-contract=off)
  # Emscripten calls its processor x86, but WebAssembly's floats are single already.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64|amd64)$"
     AND NOT EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()

# Each caller gives the targets their include interface: the program's build
# offers only the room's own headers (glintwork_offer_headers), the separate test
# projects the source root.

# glintwork_add_ply_reader(<target> <source root>): the general PLY reader.
function(glintwork_add_ply_reader target top)
  add_library(${target} STATIC ${top}/ply/plyfile.cpp ${top}/ply/plyfile.h)
  glintwork_ply_import_options(${target})
  glintwork_warnings(${target})
endfunction()

# glintwork_add_mesh_import(<target> <source root> <reader target>): the mesh
# records, the PLY mesh import and the vertex normals (no device code).
function(glintwork_add_mesh_import target top reader)
  add_library(${target} STATIC ${top}/mesh/meshimport.cpp ${top}/mesh/meshimport.h
    ${top}/mesh/vertexnormals.cpp ${top}/mesh/meshfile.cpp)
  target_link_libraries(${target} PRIVATE ${reader})
  glintwork_ply_import_options(${target})
  glintwork_warnings(${target})
endfunction()
