# 64-bit ARM, built by Clang.
set(BITPLANES_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-aarch64.cmake)
