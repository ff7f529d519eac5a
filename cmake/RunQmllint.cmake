# cmake -DQMLLINT=… -DARGUMENTS=… -P RunQmllint.cmake: runs qmllint with the arguments of the
# file (one a line) and fails on any message it prints, not only on those that set its exit
# code, so an informational finding does not pile up unnoticed either.
file(STRINGS "${ARGUMENTS}" arguments)
execute_process(COMMAND "${QMLLINT}" ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT output STREQUAL "")
    message("${output}")
endif()
if(NOT result EQUAL 0 OR output MATCHES "(Warning|Info|Error):")
    message(FATAL_ERROR "qmllint: the views have findings (exit status ${result})")
endif()
