// The library against memcpy: every method this processor runs, both ways,
// on 4 KiB, 256 KiB and 16 MiB (in the first-level cache, the second, and
// memory), each beside a called memcpy of the same bytes in the same run, as
// bytes per second. 16-bit elements first, then the other widths on the
// same bytes. Each row runs through the calls a program makes, checks and
// all, with the method forced as the tests force it.

#include "bitplanes.h"
#include "method.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t largest = std::size_t{16} << 20;

struct size {
    const char *name;
    std::size_t bytes;
};
constexpr size sizes[] = {
    {"4KiB", std::size_t{4} << 10}, {"256KiB", std::size_t{256} << 10}, {"16MiB", largest}};
constexpr std::size_t widths[] = {2, 1, 4, 8};

// Buffers on 64-byte boundaries, as a program after speed allocates them
// (aligned_alloc(64, ...)): malloc's 16 bytes off a cache line would split
// every 64-byte load and store.
std::uint8_t *aligned(std::vector<std::uint8_t> &bytes)
{
    return bytes.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes.data()) % 64) % 64;
}

// Random bytes, read as elements one way and as planes the other.
const std::uint8_t *input()
{
    static std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(largest + 64);
        std::mt19937 rng(16); // NOLINT(cert-msc51-cpp): the same bytes every run
        for (std::uint8_t &x : b) {
            x = static_cast<std::uint8_t>(rng());
        }
        return b;
    }();
    return aligned(bytes);
}

std::uint8_t *output()
{
    static std::vector<std::uint8_t> bytes(largest + 64);
    return aligned(bytes);
}

// The C library's memcpy, called: through a pointer the compiler cannot see
// through, so that it is neither inlined nor turned into string instructions.
void *(*volatile copy)(void *, const void *, std::size_t) = std::memcpy;

void copied(benchmark::State &state, std::size_t bytes)
{
    const std::uint8_t *in = input();
    std::uint8_t *out = output();
    for (auto _ : state) {
        copy(out, in, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void transposed(benchmark::State &state, const bitplanes::method *m, bool forward,
                std::size_t width, std::size_t bytes)
{
    const std::uint8_t *in = input();
    std::uint8_t *out = output();
    const std::size_t count = bytes / width;
    for (auto _ : state) {
        const std::size_t stride = (count + 7) / 8;
        const int result =
            forward ? bitplanes::transposewith(*m, in, count, width, out, stride, bytes)
                    : bitplanes::untransposewith(*m, in, stride, bytes, count, width, out);
        if (result != BITPLANES_OK) {
            state.SkipWithError(bitplanes_strerror(result));
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

const bool registered = [] {
    for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
        const bitplanes::method *m = &bitplanes::methodat(i);
        if (!m->runs()) {
            (void)std::fprintf(stderr, "library/%s skipped: the processor lacks %s\n", m->name,
                               m->needs);
        }
    }
    for (const size &s : sizes) {
        benchmark::RegisterBenchmark((std::string("memcpy/") + s.name).c_str(), copied, s.bytes);
        for (std::size_t w : widths) {
            for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
                const bitplanes::method *m = &bitplanes::methodat(i);
                if (!m->runs()) {
                    continue;
                }
                for (const bool forward : {true, false}) {
                    const std::string name = std::string("library/") + m->name +
                                             (forward ? "/transpose/" : "/untranspose/") +
                                             std::to_string(8 * w) + "/" + s.name;
                    benchmark::RegisterBenchmark(name.c_str(), transposed, m, forward, w, s.bytes);
                }
            }
        }
    }
    return true;
}();

} // namespace
