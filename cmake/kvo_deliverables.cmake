# Checks that a deliverable's public face is what a host sees and no more.
#
# kvo_public_headers(<library> HEADERS <header>... INCLUDES <folder>...)
#   Builds <library>_public_headers: one translation unit per public header that
#   includes only that header (twice, for its include guard), compiled with no
#   include folders but the project's own ones given in INCLUDES (none of the
#   library's usage requirements, so no libtiff or OpenCASCADE folders), and
#   linked against the library's file. libtiff's headers, which sit in the
#   compiler's default folders, are hidden by headers that stop the compile.
#   The program is part of the normal build (a header that needs more fails
#   the build) and runs as the ctest case <prefix>.public_headers.
#
# kvo_export_list(<library> TABLE <test source>)
#   Builds <library>_exports from the test source, whose table lists every name
#   the library may export (demangled, C++ runtime names left out); the case
#   compares it with `nm -D --defined-only` of the library file (see
#   kvo_exports.h) and runs as <prefix>.exports.<suite>.<case>.
#
# A deliverable adds both in its own CMakeLists.txt, for example (kvosv):
#   kvo_public_headers(kvosv HEADERS interface/solv.h interface/records.h
#                      INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/host/kvomg)
#   kvo_export_list(kvosv TABLE tests/exports/kvosv_exports_test.cpp)
# Headers are named relative to the library's folder; the table file lives
# outside the folders the module's test globs collect.

set(KVO_EXPORTS_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/kvo_exports.cpp)
set(KVO_EXPORTS_INCLUDE ${CMAKE_CURRENT_LIST_DIR})

# Headers of libraries a public header must not need; each stops the compile.
set(KVO_HIDDEN_INCLUDES ${CMAKE_BINARY_DIR}/kvo_hidden_includes)
foreach(hidden tiffio.h tiff.h tiffconf.h tiffvers.h tiffio.hxx)
  file(WRITE ${KVO_HIDDEN_INCLUDES}/${hidden}
       "#error \"<${hidden}> (libtiff) reached from a public header: keep it inside the library\"\n")
endforeach()

function(kvo_public_headers library)
  cmake_parse_arguments(H "" "" "HEADERS;INCLUDES" ${ARGN})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${library}_public_headers)
  set(sources)
  foreach(header ${H_HEADERS})
    string(MAKE_C_IDENTIFIER ${header} stem)
    set(source ${generated}/${stem}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT
         "// Compiles ${header} of ${library} alone.\n#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  file(CONFIGURE OUTPUT ${generated}/main.cpp CONTENT "int main() { return 0; }\n")
  add_executable(${library}_public_headers ${sources} ${generated}/main.cpp)
  target_include_directories(${library}_public_headers PRIVATE ${KVO_HIDDEN_INCLUDES} ${H_INCLUDES})
  # The file, not the target: the target would bring its usage requirements.
  target_link_libraries(${library}_public_headers PRIVATE $<TARGET_FILE:${library}>)
  target_link_options(${library}_public_headers PRIVATE -Wl,--no-as-needed)
  add_dependencies(${library}_public_headers ${library})
  if(KVO_BUILD_TESTS)
    kvo_test_prefix(prefix)
    add_test(NAME ${prefix}.public_headers COMMAND ${library}_public_headers)
  endif()
endfunction()

function(kvo_export_list library)
  if(NOT KVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(E "" "TABLE" "" ${ARGN})
  kvo_test_prefix(prefix)
  kvo_add_tests(${library}_exports SOURCES ${E_TABLE} ${KVO_EXPORTS_SUPPORT} PREFIX ${prefix}.exports)
  target_include_directories(${library}_exports PRIVATE ${KVO_EXPORTS_INCLUDE})
  target_compile_definitions(${library}_exports PRIVATE KVO_EXPORTS_LIBRARY="$<TARGET_FILE:${library}>")
  add_dependencies(${library}_exports ${library})
endfunction()
