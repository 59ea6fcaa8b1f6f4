# Helpers shared by every library folder.

set(KVO_TEST_MAIN ${CMAKE_CURRENT_LIST_DIR}/kvo_test_main.cpp)

# kvo_add_tests(<name> SOURCES ... LIBS ...): one GoogleTest executable, its cases
# discovered into ctest and run in the build's test-work folder so files that a
# module writes to the current directory ("zem.jou", ...) stay out of the tree.
function(kvo_add_tests name)
  if(NOT KVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${KVO_TEST_MAIN})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  target_compile_definitions(${name} PRIVATE
      KVO_SHARED_TESTDATA="${KVO_SHARED_TESTDATA}"
      KVO_PROJECT_TESTDATA="${CMAKE_SOURCE_DIR}/testdata")
  set(work ${CMAKE_BINARY_DIR}/test-work/${name})
  file(MAKE_DIRECTORY ${work})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${work} DISCOVERY_TIMEOUT 60)
endfunction()
