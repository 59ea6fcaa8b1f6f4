# ctest script: a kvohost command exits with the status it should and prints
# what it should (ctest's own output check ignores the exit status).
#   cmake -DKVOHOST=... -DARGUMENTS="step-import 'a file.stp'" -DSTATUS=1
#         -DOUTPUT=REGEX -DWORK=... -P command_answers.cmake
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
execute_process(COMMAND ${KVOHOST} ${arguments} WORKING_DIRECTORY ${WORK}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL STATUS)
  message(FATAL_ERROR "kvohost ${ARGUMENTS} exited with ${rc}, not ${STATUS}:\n${out}")
endif()
if(NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "kvohost ${ARGUMENTS} printed no match of \"${OUTPUT}\":\n${out}")
endif()
message(STATUS "${out}")
