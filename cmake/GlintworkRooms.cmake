# glintwork_offer_headers(target [PREFIX path] HEADERS a.h ...): the include
# interface of a room. The target offers exactly these headers of the current
# source folder, spelt "<path>/a.h" (path defaults to the folder's name, so
# render/ offers "render/renderer.h"), and no other file of the tree: its public
# include folder is one of its own in the build tree that holds only a forwarding
# header for each. A target sees a room's headers only when it links that room's
# target, so a room that includes from a room above it, or from one it does not
# link, fails to compile.
function(glintwork_offer_headers target)
  cmake_parse_arguments(ARG "" "PREFIX" "HEADERS" ${ARGN})
  if(NOT ARG_PREFIX)
    get_filename_component(ARG_PREFIX ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(offered)
  foreach(header ${ARG_HEADERS})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "glintwork_offer_headers(${target}): no header ${source}")
    endif()
    set(forward ${root}/${ARG_PREFIX}/${header})
    # Written only when its text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${forward} CONTENT "// Generated: ${target} offers ${ARG_PREFIX}/${header}.\n#include \"${source}\"\n")
    list(APPEND offered ${forward})
  endforeach()
  # A header the room no longer offers loses its forwarding header too.
  file(GLOB_RECURSE present ${root}/*)
  foreach(file ${present})
    if(NOT file IN_LIST offered)
      file(REMOVE ${file})
    endif()
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
