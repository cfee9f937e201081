# GoogleTest built from the sources Debian's googletest package installs, with
# this build's compiler and flags, so that the same suite runs on every target.
set(BITPLANES_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${BITPLANES_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR
    "No GoogleTest sources at ${BITPLANES_GOOGLETEST_SOURCE}: install Debian's "
    "googletest package, or configure with -DBITPLANES_TESTS=OFF")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# WASI has no threads.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BITPLANES_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
# On 32-bit ARM, for the processors the library is built for, with or
# without NEON: the library's tests run on both.
target_compile_options(gtest PRIVATE ${BITPLANES_LIBRARY_FLAGS})
target_compile_options(gtest_main PRIVATE ${BITPLANES_LIBRARY_FLAGS})
# GCC 12 misreads a string concatenation in gtest.cc at -O3 as an overlapping
# copy (a known false -Wrestrict); it is not ours to fix.
target_compile_options(gtest PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
# WASI has no exceptions, which GoogleTest asks for on its own targets, and no
# way to point a process's output elsewhere.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -fno-exceptions)
    target_compile_definitions(${target} PUBLIC GTEST_HAS_STREAM_REDIRECTION=0)
  endforeach()
endif()
