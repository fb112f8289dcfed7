# cmake -DCASE=<case> -DSOURCE=<project> -DBINARY=<dir> -DGENERATOR=<generator> -DCXX=<compiler> -P RunConfigure.cmake
# Configures the small house afresh: "accepts" must succeed, every other case must fail with
# the reason it plants.
set(expected_accepts "")
set(expected_refuses_deps "puzzle_game \\(puzzle/\\) names screens_play \\(screens/\\), a later floor's library that is not a facade")
set(expected_refuses_link "${expected_refuses_deps}")
set(expected_refuses_folder "gadgets_core: its folder \"gadgets/\" has no floor in")
if(NOT DEFINED expected_${CASE})
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCASE=${CASE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(CASE STREQUAL "accepts")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the small house was refused:\n${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "the small house configured with a planted wrong way (${CASE}):\n${output}")
elseif(NOT output MATCHES "${expected_${CASE}}")
  message(FATAL_ERROR "refused, but not for the planted reason (${CASE}):\n${output}")
endif()
