# Fails unless the ELF file PROGRAM needs exactly the shared libraries in
# ALLOWED (a list), as its dynamic section (READELF -d) names them.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" lines "${dynamic}")
set(needed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${line}")
  list(APPEND needed ${library})
endforeach()
if(NOT needed STREQUAL ALLOWED)
  message(FATAL_ERROR "${PROGRAM} needs [${needed}], expected [${ALLOWED}]")
endif()
message(STATUS "${PROGRAM} needs ${needed}")
