# 64-bit ARM, where Advanced SIMD is always present.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BITPLANES_TRIPLE aarch64-linux-gnu)
set(BITPLANES_QEMU_NAME qemu-aarch64)
set(BITPLANES_QEMU_OPTIONS "")
include(${CMAKE_CURRENT_LIST_DIR}/crosslinux.cmake)
