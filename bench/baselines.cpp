// What the kernel is measured against: the obvious scalar transposition, one
// plane bit per input bit; the branch-free scalar one; the vector networks
// and the GFNI transpositions this processor runs; and memcpy of the same
// bytes as the ceiling.

#include "benchplanes.h"
#include "model.h"
#include "references.h"
#include "testvector.h"

#include <cstdio>
#include <cstring>
#include <string>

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

// A transposition that writes every plane byte itself.
template <void (*transpose)(const std::uint8_t *, std::uint8_t *)>
void whole(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        transpose(testvector512, planes);
        benchmark::ClobberMemory();
    }
    countbytes(state);
}
BENCHMARK(whole<swartranspose512>)->Name("scalar/swar");
#if defined(__x86_64__)
BENCHMARK(whole<sse2transpose512>)->Name("reference/sse2");

// Registered only where the processor runs them; elsewhere the run says in
// one line why it left each out. The GFNI forms on the portable definitions
// of their instructions are left out everywhere: they prove the method, and
// say nothing of its speed.
const bool registered = [] {
    const struct {
        const char *name;
        void (*run)(benchmark::State &);
        std::string (*lacks)();
    } rows[] = {
        {"reference/avx2", whole<avx2transpose512>, avx2lacks},
        {"reference/gfni-avx2", whole<gfniavx2transpose512>, gfniavx2lacks},
        {"reference/gfni", whole<gfnitranspose512>, gfnilacks},
    };
    for (const auto &row : rows) {
        if (const std::string why = row.lacks(); !why.empty()) {
            (void)std::fprintf(stderr, "%s skipped: %s\n", row.name, why.c_str());
        } else {
            benchmark::RegisterBenchmark(row.name, row.run);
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
