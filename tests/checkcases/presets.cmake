# Writes OUT, the project's presets IN for the stand-in project: the same
# presets, with no toolchain, which the stand-in has no use for; and with
# STRAY, one configure preset more of that name.
# Usage: cmake -DIN=CMakePresets.json -DOUT=FILE [-DSTRAY=NAME] -P presets.cmake
file(READ ${IN} json)
string(JSON count LENGTH "${json}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON json ERROR_VARIABLE notoolchain REMOVE "${json}" configurePresets ${i} toolchainFile)
endforeach()
if(STRAY)
  string(JSON json SET "${json}" configurePresets ${count}
         "{\"name\": \"${STRAY}\", \"inherits\": \"base\"}")
endif()
file(WRITE ${OUT} "${json}")
