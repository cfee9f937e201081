# 32-bit ARMv7-A with NEON, built by Clang.
set(BITPLANES_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-armhf.cmake)
