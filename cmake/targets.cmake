# The processors and instruction sets the project builds for, in one table
# that the program's, the library's, the tests' and the packages' build files
# read. Adding an instruction set is a row here and the method's file in lib/.
#
# A processor: its name, what CMAKE_SYSTEM_PROCESSOR matches, Debian's name
# for it (none: no package), the program's byte-vector layer there (src/), the
# method the library's tests expect it to choose there (cpuinfo: as the
# processor's flags say), and the flags the library and its tests are built
# with beyond the toolchain's.
#
# A method, the fastest of its processor first: the name bitplanes_method()
# gives, its processor (any: every processor, after its own), its file in
# lib/, what it needs in words, the compiler's flags its file alone is built
# with, and the features the processor must report for it to run, named as
# those flags and the processor's own flags name them.

bitplanes_processor(x86_64 MATCHES "^(x86_64|AMD64)$" DEBIAN amd64 LAYER sse2 EXPECTS cpuinfo)
# ARMv7-A: the program is built for NEON, as the toolchain file asks; the
# library, its tests and GoogleTest for what Debian's armhf promises,
# VFPv3-D16 without NEON, so that they run on a processor without it.
bitplanes_processor(armv7 MATCHES "^arm" DEBIAN armhf LAYER neon EXPECTS neon
                    LIBRARYFLAGS -mfpu=vfpv3-d16)
bitplanes_processor(aarch64 MATCHES "^aarch64$" DEBIAN arm64 LAYER neon EXPECTS neon)
bitplanes_processor(wasm32 MATCHES "^wasm32$" LAYER simd128 EXPECTS simd128)

bitplanes_method(gfni-avx512 x86_64 gfniavx512.cpp NEEDS "GFNI and AVX-512 VBMI"
                 FLAGS -mavx512f -mavx512bw -mavx512vbmi -mgfni
                 FEATURES gfni avx512f avx512bw avx512vbmi)
bitplanes_method(gfni-avx2 x86_64 gfniavx2.cpp NEEDS "GFNI and AVX2" FLAGS -mavx2 -mgfni
                 FEATURES gfni avx2)
bitplanes_method(avx2 x86_64 avx2.cpp NEEDS "AVX2" FLAGS -mavx2 FEATURES avx2)
bitplanes_method(sse2 x86_64 sse2.cpp NEEDS "SSE2, which every x86-64 processor has")
bitplanes_method(neon armv7 neon.cpp NEEDS "NEON" FLAGS -mfpu=neon FEATURES neon)
# Scheduled for the in-order Cortex-A53 of most 64-bit boards, which Clang's
# generic schedule serves worse (library.cycles holds it); GCC's code is the
# same either way.
bitplanes_method(neon aarch64 neon.cpp NEEDS "Advanced SIMD, which every AArch64 has"
                 FLAGS -mtune=cortex-a53)
bitplanes_method(simd128 wasm32 simd128.cpp NEEDS "SIMD128, which a module built for it has")
bitplanes_method(portable any portable.cpp NEEDS "nothing of the processor")
