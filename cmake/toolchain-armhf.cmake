# 32-bit ARMv7-A, hard-float, with NEON.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(BITPLANES_TRIPLE arm-linux-gnueabihf)
# Debian's armhf compiler defaults to an FPU without NEON: ask for it. Debian
# builds armhf code as Thumb-2; Clang is told so, GCC does it by default.
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
if(BITPLANES_CLANG)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -mthumb")
endif()
set(BITPLANES_QEMU_NAME qemu-arm)
# A Cortex-A8 is a plain ARMv7-A with NEON, so nothing newer slips through.
set(BITPLANES_QEMU_OPTIONS -cpu cortex-a8)
include(${CMAKE_CURRENT_LIST_DIR}/crosslinux.cmake)
