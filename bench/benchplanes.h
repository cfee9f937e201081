// What every benchmark shares: the input and one plane buffer.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t benchbytes = 512;

// Reports the run's throughput: benchbytes per iteration.
inline void countbytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(benchbytes));
}

// The 512-byte plane buffer every benchmark writes.
std::uint8_t *benchplanes();
