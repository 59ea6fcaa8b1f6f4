# Helpers shared by every library folder.

set(KVO_TEST_MAIN ${CMAKE_CURRENT_LIST_DIR}/kvo_test_main.cpp)

# The ctest name prefix of the tests defined in the current folder: the folder
# below the source root, "tests" parts and a leading "tools/" left out, "/" as
# "." (kvotiff -> "kvotiff", host/mfc -> "host.mfc", stepif/tests/occt ->
# "stepif.occt", tools/kvohost -> "kvohost").
function(kvo_test_prefix out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "(^|/)tests(/|$)" "\\1" rel "${rel}")
  string(REGEX REPLACE "^tools/" "" rel "${rel}")
  string(REGEX REPLACE "/$" "" rel "${rel}")
  string(REPLACE "/" "." rel "${rel}")
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# kvo_add_tests(<name> SOURCES ... LIBS ... [PREFIX <prefix>]): one GoogleTest
# executable, its cases discovered into ctest as "<prefix>.<suite>.<case>" (the
# prefix defaults to the module's folder, see kvo_test_prefix, so that
# `ctest -R '^kvotiff\.'` selects one module) and run in the build's test-work
# folder so files that a module writes to the current directory ("zem.jou",
# ...) stay out of the tree.
function(kvo_add_tests name)
  if(NOT KVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT T_PREFIX)
    kvo_test_prefix(T_PREFIX)
  endif()
  add_executable(${name} ${T_SOURCES} ${KVO_TEST_MAIN})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  target_compile_definitions(${name} PRIVATE
      KVO_SHARED_TESTDATA="${KVO_SHARED_TESTDATA}"
      KVO_PROJECT_TESTDATA="${CMAKE_SOURCE_DIR}/testdata")
  set(work ${CMAKE_BINARY_DIR}/test-work/${name})
  file(MAKE_DIRECTORY ${work})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${work} DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${T_PREFIX}.")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/kvo_deliverables.cmake)

# Links the outside solver libslvs (Debian libslvs1-dev) into a test program or
# benchmark, with KVO_HAVE_SLVS=1; without the library the target builds as it
# is (its comparisons skip). Never for a deliverable or the demo host.
function(kvo_link_slvs target)
  find_path(SLVS_INCLUDE_DIR slvs.h)
  find_library(SLVS_LIBRARY slvs)
  if(SLVS_INCLUDE_DIR AND SLVS_LIBRARY)
    target_include_directories(${target} PRIVATE ${SLVS_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE ${SLVS_LIBRARY})
    target_compile_definitions(${target} PRIVATE KVO_HAVE_SLVS=1)
  endif()
endfunction()
