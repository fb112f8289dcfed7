# The floors of the house (cmake/layers.txt, also read by tests/layers): a library's floor
# is its top-level folder's, and a library names a later floor's library only when that one is
# a facade or the pair is an allowed exception. Checked once every library is known.
set(TIVRA_LAYERS_FILE "${CMAKE_CURRENT_LIST_DIR}/layers.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TIVRA_LAYERS_FILE}")
set(TIVRA_FACADE_LIBRARIES "")
set(TIVRA_ALLOWED_DEPENDENCIES "")
set(_tivra_floor 0)
file(STRINGS "${TIVRA_LAYERS_FILE}" _tivra_lines)
foreach(_tivra_line IN LISTS _tivra_lines)
  string(REGEX REPLACE "#.*" "" _tivra_line "${_tivra_line}")
  string(REGEX MATCHALL "[^ \t]+" _tivra_fields "${_tivra_line}")
  list(LENGTH _tivra_fields _tivra_count)
  if(_tivra_count EQUAL 0)
    continue()
  endif()
  list(POP_FRONT _tivra_fields _tivra_kind)
  if(_tivra_kind STREQUAL "floor")
    foreach(_tivra_folder IN LISTS _tivra_fields)
      set(TIVRA_FLOOR_${_tivra_folder} ${_tivra_floor})
    endforeach()
    math(EXPR _tivra_floor "${_tivra_floor} + 1")
  elseif(_tivra_kind STREQUAL "facade")
    list(GET _tivra_fields 0 _tivra_library)
    list(APPEND TIVRA_FACADE_LIBRARIES ${_tivra_library})
  elseif(_tivra_kind STREQUAL "allow" AND _tivra_count EQUAL 3)
    # Library pairs only; the path pairs are the include lines' own.
    list(JOIN _tivra_fields ">" _tivra_pair)
    if(NOT _tivra_pair MATCHES "/")
      list(APPEND TIVRA_ALLOWED_DEPENDENCIES ${_tivra_pair})
    endif()
  else()
    message(FATAL_ERROR "${TIVRA_LAYERS_FILE}: not a floor, facade or allow line: ${_tivra_line}")
  endif()
endforeach()

function(_tivra_check_floors)
  get_property(modules GLOBAL PROPERTY TIVRA_MODULES)
  set(errors "")
  foreach(module IN LISTS modules)
    get_target_property(from ${module} TIVRA_FOLDER)
    get_target_property(deps ${module} LINK_LIBRARIES)
    if(NOT deps)
      continue()
    endif()
    foreach(dep IN LISTS deps)
      if(NOT TARGET "${dep}")
        continue()
      endif()
      get_target_property(to ${dep} TIVRA_FOLDER)
      if(NOT to)
        continue()  # not one of ours
      endif()
      if(TIVRA_FLOOR_${to} GREATER TIVRA_FLOOR_${from} AND NOT dep IN_LIST TIVRA_FACADE_LIBRARIES
         AND NOT "${module}>${dep}" IN_LIST TIVRA_ALLOWED_DEPENDENCIES)
        string(APPEND errors "\n  ${module} (${from}/) names ${dep} (${to}/), a later floor's library that is not a facade")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Wrong-way library dependencies (floors in ${TIVRA_LAYERS_FILE}):${errors}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _tivra_check_floors)

# tivra_module(<target> SOURCES ... [DEPS ...])
# A static library for one module folder; the repository root is the include root.
function(tivra_module target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  file(RELATIVE_PATH folder "${TIVRA_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX MATCH "^[^/]*" folder "${folder}")
  if(NOT DEFINED TIVRA_FLOOR_${folder})
    message(FATAL_ERROR "${target}: its folder \"${folder}/\" has no floor in ${TIVRA_LAYERS_FILE}")
  endif()
  add_library(${target} STATIC ${M_SOURCES})
  set_target_properties(${target} PROPERTIES TIVRA_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY TIVRA_MODULES ${target})
  # Drawn art and texture pixels are handled pixel by pixel: unoptimised, that cost lands on
  # every test process and every debug run.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    foreach(source IN LISTS M_SOURCES)
      if(source MATCHES "(Sprites|DrawnArt|Texture2D)\\.cpp$")
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -O2)
      endif()
    endforeach()
  endif()
  # The engine runs under every test (templates, layout, drawing): lightly optimised in debug
  # builds, the sanitizers still see everything; game code stays unoptimised for stepping.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND target MATCHES "^engine_")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  target_include_directories(${target} PUBLIC ${TIVRA_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
endfunction()

# The feature macros SDL's and its libraries' pkg-config flags define (glibc reads them; in C++
# they change nothing, since g++ defines _GNU_SOURCE), plus fmt's and GoogleTest's own.
set(TIVRA_TEST_PCH_DEFINITIONS _REENTRANT _DEFAULT_SOURCE _XOPEN_SOURCE=600 FMT_SHARED GTEST_HAS_PTHREAD=1)

# tivra_test_library(<target> SOURCES ... [DEPS ...])
# Test support shared by several test executables, compiled once, on the tests' precompiled
# header (its objects built as the tests' own are: position-independent for an executable).
function(tivra_test_library target)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${T_SOURCES})
  target_link_libraries(${target} PUBLIC tivra_test_support ${T_DEPS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -fPIE)
  target_compile_definitions(${target} PRIVATE ${TIVRA_TEST_PCH_DEFINITIONS} TIVRA_ASSETS_DIR="${TIVRA_ASSETS_DIR}")
  target_precompile_headers(${target} REUSE_FROM tivra_test_pch)
endfunction()

# tivra_test(<target> SOURCES ... [DEPS ...])
# A GoogleTest executable using the shared test main (temporary data home, fixed TZ).
# PROPERTIES: further ctest properties for every discovered case (name value pairs).
function(tivra_test target)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE tivra_test_support ${T_DEPS})
  # The precompiled header holds only when the macros the system headers read are the same in
  # every test: the feature macros some pkg-config packages add are set for all of them.
  target_compile_definitions(${target} PRIVATE ${TIVRA_TEST_PCH_DEFINITIONS})
  target_precompile_headers(${target} REUSE_FROM tivra_test_pch)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${TIVRA_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;ASAN_OPTIONS=detect_leaks=1"
               ${T_PROPERTIES})
endfunction()
