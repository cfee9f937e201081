// The untraced kernel over the test vector, on the byte-vector layer this file
// is built for. It is built once per layer, each registering under its layer's
// name.

#include "benchplanes.h"
#include "testvector.h"
#include "transpose.h"

#include <string>

namespace {

void kernel(benchmark::State &state)
{
    std::uint8_t *planes = benchplanes();
    const bytevec8 onemask = fillvec8(1);
    const bytevec8 laneshift = loadvec8(laneshiftbytes);
    for (auto _ : state) {
        for (unsigned j = 0; j < 16; ++j) {
            transposeblock16<untraced>(testvector512 + 32 * j, j, planes, onemask, laneshift);
        }
        benchmark::ClobberMemory();
    }
    countbytes(state);
}

const auto *registered =
    benchmark::RegisterBenchmark((std::string("kernel/") + layer::name).c_str(), kernel);

} // namespace
