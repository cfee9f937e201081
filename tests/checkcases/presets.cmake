# Writes OUT, the project's presets IN for the stand-in project: the same
# presets, with no toolchain, which the stand-in has no use for.
# Usage: cmake -DIN=CMakePresets.json -DOUT=FILE -P presets.cmake
file(READ ${IN} json)
string(JSON count LENGTH "${json}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON json ERROR_VARIABLE notoolchain REMOVE "${json}" configurePresets ${i} toolchainFile)
endforeach()
file(WRITE ${OUT} "${json}")
