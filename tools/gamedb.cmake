# Runs patterntool from the repository root and builds the rule database from its listing.
execute_process(COMMAND ${PATTERNTOOL}
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_FILE ${LISTING}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${LISTING} listing)
  message(FATAL_ERROR "patterntool failed (status ${status}):\n${listing}")
endif()
execute_process(COMMAND ${GAMEDBBUILD} ${LISTING} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gamedbbuild failed (status ${status})")
endif()
