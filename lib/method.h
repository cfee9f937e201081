// The library's inside: the methods that transpose whole blocks of elements,
// and the calls that run one of them. Everything here is in namespace
// bitplanes, so that a program linking the static library meets no other
// name of ours.
#pragma once

// This build's methods, as cmake/targets.cmake lists them for its processor
// (generated).
#include "methods.h"

#include <cstddef>
#include <cstdint>

namespace bitplanes {

// One way to transpose: count elements of width bytes at elements into
// their planes, plane p at planes + p * stride, and back. Only the elements
// and the planes' first ceil(count / 8) bytes are read and written.
using transposecall = void(const std::uint8_t *elements, std::size_t count, std::size_t width,
                           std::uint8_t *planes, std::size_t stride);
using untransposecall = void(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                             std::size_t width, std::uint8_t *elements);
struct method {
    const char *name;
    transposecall *transpose;
    untransposecall *untranspose;
    // Whether this processor runs it, asked of the processor; and what it
    // needs, to say why it does not.
    bool (*runs)();
    const char *needs;
};

// Every method of this build, i = 0 to methodcount() - 1, the fastest
// first: the first one the processor runs is chosen. The last runs
// everywhere.
std::size_t methodcount();
const method &methodat(std::size_t i);

// The method chosen for this processor, once.
const method &chosen();

// bitplanes_transpose_strided and bitplanes_untranspose_strided with the
// method m, which the processor must run: the tests run every method
// through these.
int transposewith(const method &m, const void *elements, std::size_t count, std::size_t width,
                  void *planes, std::size_t stride, std::size_t size);
int untransposewith(const method &m, const void *planes, std::size_t stride, std::size_t size,
                    std::size_t count, std::size_t width, void *elements);

// Each method id of the build (in lib/id.cpp, built for what it needs), and
// whether this processor runs it: asked at run time (features.cpp, built for
// the processor's baseline, so that it runs wherever the library loads), for
// the features of its row of the requirements below.
#define BITPLANES_DECLARE(id, ...)                                                                 \
    const method &id##method();                                                                    \
    bool runs##id();
BITPLANES_METHODS(BITPLANES_DECLARE)
#undef BITPLANES_DECLARE

// True: for methods that need nothing of the processor, such as the tests'
// own.
bool runsalways();

// What a method needs of the processor beyond the build's baseline: the
// features its file is built for (-mNAME, -mfpu=NAME), named as those flags
// and /proc/cpuinfo name them, and the test that is its runs. One row for
// each method of the build, i = 0 to requirementcount() - 1; the tests hold
// each method to its row, and its row to its file's flags.
struct requirement {
    const char *method;
    bool (*runs)();
    const char *features[4]; // as many as it needs, the rest null
};
std::size_t requirementcount();
const requirement &requirementat(std::size_t i);

// Kernels of the methods, straight-line code that the benchmarks and the
// cycle checks find by name: each is its form's work on so many elements,
// count / 8 bytes of each plane p at planes + p * stride, or back, as the
// method runs it.
using transposekernel = void(const std::uint8_t *elements, std::uint8_t *planes,
                             std::size_t stride);
using untransposekernel = void(const std::uint8_t *planes, std::size_t stride,
                               std::uint8_t *elements);

// 256 16-bit elements (512 bytes): bench/baselines.cpp times these, and
// bench/cycles.sh counts avx2transpose512 and gfniavx2transpose512 on
// llvm-mca's x86-64 models.
transposekernel sse2transpose512, avx2transpose512, gfniavx2transpose512;
// The AVX-512 form's block of 512 16-bit elements (1024 bytes): the same
// two scripts read gfniavx512transpose1024.
transposekernel gfniavx512transpose1024;
untransposekernel gfniavx512untranspose1024;
// NEON: 256 16-bit elements, 128 of 4 bytes (512 bytes each) and 128 of 8
// bytes (1024): the library.cycles checks (tests/CMakeLists.txt, through
// tests/kernelcycles.sh) and bench/cycles.sh count them on llvm-mca's ARM
// core models.
transposekernel neontranspose512, neontranspose512w4, neontranspose1024w8;
untransposekernel neonuntranspose512, neonuntranspose512w4, neonuntranspose1024w8;
// The portable method's on 64 16-bit elements (128 bytes), 8-byte rows:
// bench/baselines.cpp times it.
transposekernel swartranspose128;

} // namespace bitplanes
