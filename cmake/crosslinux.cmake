# Shared part of the cross toolchain files: a Debian cross compiler for
# BITPLANES_TRIPLE, with its target libraries under /usr/<triple>, and
# qemu-user to run what it builds. With BITPLANES_CLANG set, Clang builds for
# the same triple against the same libraries. The including file sets
# CMAKE_SYSTEM_PROCESSOR, BITPLANES_TRIPLE, BITPLANES_QEMU_NAME and
# BITPLANES_QEMU_OPTIONS.
set(CMAKE_SYSTEM_NAME Linux)
if(BITPLANES_CLANG)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${BITPLANES_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${BITPLANES_TRIPLE})
else()
  set(CMAKE_C_COMPILER ${BITPLANES_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${BITPLANES_TRIPLE}-g++)
endif()
# The GNU tools for the triple, whichever compiler: the machine-code checks
# read their output.
set(CMAKE_OBJDUMP ${BITPLANES_TRIPLE}-objdump)
set(CMAKE_READELF ${BITPLANES_TRIPLE}-readelf)

find_program(BITPLANES_QEMU ${BITPLANES_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${BITPLANES_QEMU} ${BITPLANES_QEMU_OPTIONS} -L /usr/${BITPLANES_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${BITPLANES_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
