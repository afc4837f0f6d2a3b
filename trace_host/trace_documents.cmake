# Writes the trace host's documents into FOLDER, runs the trace host on all of them with a 1 KB
# read buffer, and keeps the trace in TRACE. Fails when the trace host reports a failed check.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${MAKE_DOCUMENTS} ${FOLDER} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the documents failed")
endif()
file(GLOB documents ${FOLDER}/*.wp)
list(SORT documents)
execute_process(COMMAND ${TRACE_HOST} --filter ${FILTER} --buffer-kb 1 ${documents}
                OUTPUT_FILE ${TRACE} ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the trace host failed (${rc}):\n${errors}")
endif()
