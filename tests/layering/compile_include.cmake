# Compiles a source holding only `#include "HEADER"` with COMPILER, the include
# folders INCLUDES and the definitions DEFINITIONS of a room's target, and checks
# OUTCOME: "allowed" compiles, "refused" fails because the header is not found.
# Run as: cmake -DCOMPILER=.. -DINCLUDES=.. -DDEFINITIONS=.. -DHEADER=.. -DOUTCOME=..
#               -DWORK=<scratch folder> -P compile_include.cmake
file(MAKE_DIRECTORY ${WORK})
set(source ${WORK}/probe.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
set(arguments -std=c++17 -fsyntax-only)
foreach(dir ${INCLUDES})
  list(APPEND arguments -I${dir})
endforeach()
foreach(definition ${DEFINITIONS})
  list(APPEND arguments -D${definition})
endforeach()
execute_process(COMMAND ${COMPILER} ${arguments} ${source}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

string(REPLACE "." "\\." header_pattern "${HEADER}")
if(OUTCOME STREQUAL "allowed")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" should compile here:\n${output}")
  endif()
  message(STATUS "#include \"${HEADER}\" compiles")
elseif(OUTCOME STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" compiled, but this room must not see it")
  endif()
  # GCC: "x.h: No such file or directory"; Clang: "'x.h' file not found".
  if(NOT output MATCHES "${header_pattern}'?:? (No such file or directory|file not found)")
    message(FATAL_ERROR "#include \"${HEADER}\" failed for another reason than a header not found:\n${output}")
  endif()
  message(STATUS "#include \"${HEADER}\" is refused: ${HEADER} is not found")
else()
  message(FATAL_ERROR "OUTCOME must be allowed or refused, not \"${OUTCOME}\"")
endif()
