# Configures the consumer project in BINARY, checks that everything its build would
# write lies inside BINARY, builds all of it, then runs the consumer.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
  -DGLINTWORK_SOURCE_DIR=${GLINTWORK_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the consumer failed")
endif()

# Ninja lists every file the build writes (phony targets stand for files CMake only
# reads); one outside the build folder would land in the consumer's source tree or
# elsewhere on the machine.
if(GENERATOR MATCHES "Ninja")
  execute_process(COMMAND ${CMAKE_MAKE_PROGRAM} -C ${BINARY} -t targets all
    OUTPUT_VARIABLE targets RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "ninja could not list the consumer's build outputs")
  endif()
  string(REPLACE "\n" ";" lines "${targets}")
  foreach(line ${lines})
    if(NOT line MATCHES "^(.+): ([^:]+)$" OR CMAKE_MATCH_2 STREQUAL "phony")
      continue()
    endif()
    set(output "${CMAKE_MATCH_1}")
    if(IS_ABSOLUTE "${output}")
      cmake_path(IS_PREFIX BINARY "${output}" NORMALIZE inside)
      if(NOT inside)
        message(FATAL_ERROR "the consumer's build would write ${output}, outside its build folder")
      endif()
    endif()
  endforeach()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the consumer failed")
endif()
execute_process(COMMAND ${BINARY}/consumer RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the consumer exited with ${ran}")
endif()
