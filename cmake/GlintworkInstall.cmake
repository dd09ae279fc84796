# cmake --install lays out a runnable program: glintwork (glintwork.exe on Windows)
# with hlsl/ and data/ beside it, in GLINTWORK_INSTALL_DIR under the prefix
# (lib/glintwork on Linux, glintwork on Windows). The program opens both folders
# relative to its working folder: on Windows it is started from there; on Linux
# bin/glintwork starts it in a working folder of the user's own (packaging/).
#
# data/ holds the eight catalogue meshes. The build generates them when it builds
# the tools; a cross build for Windows cannot run the generator, so it installs
# those of GLINTWORK_DATA_DIR (a native build's bin/data, or any eight PLY files
# under the catalogue's names), which also replaces the generated ones when given.
if(NOT GLINTWORK_BUILD_APP)
  return()
endif()

if(WIN32)
  set(default_install_dir glintwork)
else()
  set(default_install_dir lib/glintwork)
  # A build folder configured when the Linux default was glintwork/ moves to the
  # new one (a value chosen by hand is kept).
  if(NOT DEFINED CACHE{GLINTWORK_INSTALL_LAYOUT} AND "$CACHE{GLINTWORK_INSTALL_DIR}" STREQUAL "glintwork")
    unset(GLINTWORK_INSTALL_DIR CACHE)
  endif()
  set(GLINTWORK_INSTALL_LAYOUT 2 CACHE INTERNAL "")
endif()
set(GLINTWORK_INSTALL_DIR ${default_install_dir} CACHE STRING
  "Folder under the install prefix that receives the program with its hlsl/ and data/")
set(GLINTWORK_DATA_DIR "" CACHE PATH
  "Folder of the eight catalogue meshes to install as data/ (needed when the tools are not built)")

install(TARGETS glintwork RUNTIME DESTINATION ${GLINTWORK_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/hlsl/blinnphong.vsh ${PROJECT_SOURCE_DIR}/hlsl/blinnphong.psh
  DESTINATION ${GLINTWORK_INSTALL_DIR}/hlsl)

# The folder is read when installing, so it may be filled after configuring.
if(GLINTWORK_DATA_DIR)
  if(NOT EXISTS ${GLINTWORK_DATA_DIR})
    message(WARNING "GLINTWORK_DATA_DIR (${GLINTWORK_DATA_DIR}) does not exist yet; cmake --install "
                    "needs it (a native build's bin/data, e.g. after scripts/build)")
  endif()
  install(DIRECTORY ${GLINTWORK_DATA_DIR}/ DESTINATION ${GLINTWORK_INSTALL_DIR}/data
    FILES_MATCHING PATTERN "*.ply")
elseif(GLINTWORK_BUILD_TOOLS)
  install(DIRECTORY ${GLINTWORK_RUNTIME_DIR}/data/ DESTINATION ${GLINTWORK_INSTALL_DIR}/data
    FILES_MATCHING PATTERN "*.ply")
else()
  message(WARNING "The tools are not built and GLINTWORK_DATA_DIR is not set: an installed glintwork "
                  "will have no data/ and stop at start-up. Point GLINTWORK_DATA_DIR at a native build's "
                  "bin/data.")
endif()
