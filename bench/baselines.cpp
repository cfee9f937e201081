// What the kernel is measured against: the obvious scalar transposition, one
// plane bit per input bit, and memcpy of the same bytes as the ceiling.

#include "benchplanes.h"
#include "model.h"
#include "testvector.h"

#include <cstring>

std::uint8_t *benchplanes()
{
    alignas(64) static std::uint8_t planes[benchbytes];
    return planes;
}

namespace {

void scalar(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        // The scalar loop ORs bits in, so the buffer starts each run zeroed.
        std::memset(planes, 0, benchbytes);
        modelplanes(testvector512, 256, planes);
        benchmark::ClobberMemory();
    }
    countbytes(state);
}
BENCHMARK(scalar)->Name("scalar");

void copy(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(planes);
        std::memcpy(planes, testvector512, benchbytes);
        benchmark::ClobberMemory();
    }
    countbytes(state);
}
BENCHMARK(copy)->Name("memcpy");

} // namespace

BENCHMARK_MAIN();
