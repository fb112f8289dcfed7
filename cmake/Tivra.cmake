# tivra_module(<target> SOURCES ... [DEPS ...])
# A static library for one module folder; the repository root is the include root.
function(tivra_module target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${M_SOURCES})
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
