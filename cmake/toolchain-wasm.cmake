# WebAssembly with SIMD128: WASI programs built by Clang against Debian's
# wasi-libc and libc++, run under Node's WASI (wasirun.mjs).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# No exceptions: Debian's libc++ for WASI is built without them.
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fno-exceptions")
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
# LLVM's objdump reads WebAssembly; the machine-code checks read its listing.
find_program(CMAKE_OBJDUMP NAMES llvm-objdump llvm-objdump-14 REQUIRED)

find_program(BITPLANES_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BITPLANES_NODE} --no-warnings
    ${CMAKE_CURRENT_LIST_DIR}/wasirun.mjs)
