// What the kernel is measured against: the obvious scalar transposition, one
// plane bit per input bit; the library's kernels, each over the same 512
// bytes into the same 16 planes of 32 bytes (the portable one four times,
// on 128 bytes each time): the branch-free scalar one, and the vector
// networks and GFNI transpositions this processor runs; and memcpy of the
// same bytes as the ceiling.

#include "benchplanes.h"
#include "method.h"
#include "model.h"
#include "testvector.h"

#include <cstdio>
#include <cstring>

std::uint8_t *benchplanes()
{
    alignas(64) static std::uint8_t planes[benchbytes];
    return planes;
}

namespace {

void bitloop(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        // The loop ORs bits in, so the buffer starts each run zeroed.
        std::memset(planes, 0, benchbytes);
        modelplanes(testvector512, 256, planes);
        benchmark::ClobberMemory();
    }
    countbytes(state);
}
BENCHMARK(bitloop)->Name("scalar/bitloop");

// A kernel of the library, on 256 16-bit elements: plane p at 32p.
template <bitplanes::transposekernel *transpose>
void whole(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        transpose(testvector512, planes, 32);
        benchmark::ClobberMemory();
    }
    countbytes(state);
}

// The portable kernel's 64 elements a call fill 8 bytes of each plane.
void swar(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        for (unsigned j = 0; j < 4; ++j) {
            bitplanes::swartranspose128(testvector512 + 128 * j, planes + 8 * j, 32);
        }
        benchmark::ClobberMemory();
    }
    countbytes(state);
}
BENCHMARK(swar)->Name("scalar/swar");

#if defined(BITPLANES_METHOD_gfniavx512)
// The AVX-512 kernel's 512 elements a call: the test vector twice, into 16
// planes of 64 bytes; its rate is per byte as the others', its time per
// iteration twice as many bytes'.
void twice(benchmark::State &state)
{
    alignas(64) static std::uint8_t input[2 * benchbytes];
    alignas(64) static std::uint8_t planes[2 * benchbytes];
    std::memcpy(input, testvector512, benchbytes);
    std::memcpy(input + benchbytes, testvector512, benchbytes);
    for (auto _ : state) {
        bitplanes::gfniavx512transpose1024(input, planes, 64);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(2 * benchbytes));
}

// Registered only where the processor runs them; elsewhere the run says in
// one line why it left each out.
const bool registered = [] {
    const struct {
        const char *name;
        void (*run)(benchmark::State &);
        const bitplanes::method &method;
    } rows[] = {
        {"reference/sse2", whole<bitplanes::sse2transpose512>, bitplanes::sse2method()},
        {"reference/avx2", whole<bitplanes::avx2transpose512>, bitplanes::avx2method()},
        {"reference/gfni-avx2", whole<bitplanes::gfniavx2transpose512>,
         bitplanes::gfniavx2method()},
        {"reference/gfni", twice, bitplanes::gfniavx512method()},
    };
    for (const auto &row : rows) {
        if (row.method.runs()) {
            benchmark::RegisterBenchmark(row.name, row.run);
        } else {
            (void)std::fprintf(stderr, "%s skipped: the processor lacks %s\n", row.name,
                               row.method.needs);
        }
    }
    return true;
}();
#endif

// The C library's memcpy, called: through a pointer the compiler cannot see
// through, so that it is neither inlined nor turned into string instructions.
void *(*volatile copy)(void *, const void *, std::size_t) = std::memcpy;

void ceiling(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        copy(planes, testvector512, benchbytes);
        benchmark::ClobberMemory();
    }
    countbytes(state);
}
BENCHMARK(ceiling)->Name("memcpy");

} // namespace

BENCHMARK_MAIN();
