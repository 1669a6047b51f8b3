# Brings build/gameDB.db up to date: checks the pattern sheet, runs patterntool from the
# repository root on it and builds the rule database from its listing. Run by every build;
# it rebuilds only when the database is missing, when an input changed, or when the file is
# not the one it last wrote (an empty file a game left behind, a file edited by hand).
set(inputs "")
foreach(input ${PATTERNCHECK} ${PATTERNTOOL} ${GAMEDBBUILD} ${SOURCE_DIR}/tools/patterns.txt ${CMAKE_CURRENT_LIST_FILE})
  file(SHA256 ${input} hash)
  string(APPEND inputs "${hash} ")
endforeach()
set(record ${OUTPUT}.sha256)
if(EXISTS ${OUTPUT} AND EXISTS ${record})
  file(READ ${record} recorded)
  file(SHA256 ${OUTPUT} current)
  if(recorded STREQUAL "${inputs}${current}")
    return()
  endif()
endif()
message(STATUS "Building the rule database ${OUTPUT} from tools/patterns.txt")
file(REMOVE ${record})
# A listing of this build's own, renamed into place once used: builds running at once must
# not write into each other's.
string(RANDOM LENGTH 12 suffix)
set(kept_listing ${LISTING})
set(LISTING ${LISTING}.${suffix})

execute_process(COMMAND ${PATTERNCHECK} tools/patterns.txt
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/patterns.txt holds the mistakes above; the rule database is not built")
endif()
execute_process(COMMAND ${PATTERNTOOL}
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_FILE ${LISTING}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${LISTING} listing)
  file(REMOVE ${LISTING})
  message(FATAL_ERROR "patterntool failed (status ${status}):\n${listing}")
endif()
execute_process(COMMAND ${GAMEDBBUILD} ${LISTING} ${OUTPUT} tools/patterns.txt
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${LISTING})
  message(FATAL_ERROR "gamedbbuild failed (status ${status})")
endif()
file(RENAME ${LISTING} ${kept_listing})
file(SHA256 ${OUTPUT} built)
file(WRITE ${record} "${inputs}${built}")
