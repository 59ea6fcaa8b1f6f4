# ctest script: `kvohost help` is printed word for word in the README, and
# every example it gives runs and succeeds, in the order given, in WORK (so
# that the demo's files are there for the examples that read them).
#   cmake -DKVOHOST=... -DREADME=... -DWORK=... -P help_in_readme.cmake
execute_process(COMMAND ${KVOHOST} help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kvohost help failed (${rc})")
endif()
file(READ ${README} readme)
string(FIND "${readme}" "${help}" at)
if(at EQUAL -1)
  string(REPLACE "\n" ";" lines "${help}")
  set(missing)
  foreach(line IN LISTS lines)
    string(FIND "${readme}" "${line}" found)
    if(found EQUAL -1)
      string(APPEND missing "\n  ${line}")
    endif()
  endforeach()
  message(FATAL_ERROR "README.md does not hold the output of `kvohost help` as it stands (put it "
                      "in the section \"The demo host\" as printed); lines it lacks:${missing}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REGEX MATCHALL "example: kvohost[^\n]*" examples "${help}")
foreach(example IN LISTS examples)
  string(REGEX REPLACE "^example: kvohost ?" "" arguments "${example}")
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  execute_process(COMMAND ${KVOHOST} ${arguments} WORKING_DIRECTORY ${WORK}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "\"${example}\" failed (${rc}):\n${out}")
  endif()
  message(STATUS "ran ${example}")
endforeach()
file(REMOVE_RECURSE ${WORK})
