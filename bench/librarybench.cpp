// The library against memcpy: every method this processor runs, both ways,
// every width of a kernel (1, 2, 4 and 8 bytes) and some made of them (3,
// 12, 16), on 4 KiB, 256 KiB, 16 MiB and 256 MiB (the first-level cache,
// the second, the last, and memory), each beside a called memcpy of the same
// bytes in the same run, as bytes per second. At 16 MiB also a count whose
// planes are not a power of two apart, beside the one whose are; at 256 MiB
// the method the library chooses on 1, 2, 4 and every processor's threads,
// each transposing a part of one array at its stride, beside memcpy on as
// many. Each row runs through the calls a program makes, checks and all,
// with the method forced as the tests force it.

#include "bitplanes.h"
#include "method.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t largest = std::size_t{256} << 20;

struct size {
    const char *name;
    std::size_t bytes;
};
constexpr size sizes[] = {{"4KiB", std::size_t{4} << 10},
                          {"256KiB", std::size_t{256} << 10},
                          {"16MiB", std::size_t{16} << 20},
                          {"256MiB", largest}};
constexpr std::size_t widths[] = {2, 1, 4, 8, 3, 12, 16};
// Elements more than a power-of-two count, for planes just further apart.
constexpr std::size_t past = 1024;

// Buffers on 64-byte boundaries, as a program after speed allocates them
// (aligned_alloc(64, ...)): malloc's 16 bytes off a cache line would split
// every 64-byte load and store.
std::uint8_t *aligned(std::vector<std::uint8_t> &bytes)
{
    return bytes.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes.data()) % 64) % 64;
}

// Random bytes, read as elements one way and as planes the other; room for
// the largest row's, a power-of-two count and more.
const std::uint8_t *input()
{
    static std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(largest + 16 * past + 64);
        std::mt19937_64 rng(16); // NOLINT(cert-msc51-cpp): the same bytes every run
        for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
            const std::uint64_t x = rng();
            std::memcpy(b.data() + i, &x, 8);
        }
        return b;
    }();
    return aligned(bytes);
}

std::uint8_t *output()
{
    static std::vector<std::uint8_t> bytes(largest + 16 * past + 64);
    return aligned(bytes);
}

// The C library's memcpy, called: through a pointer the compiler cannot see
// through, so that it is neither inlined nor turned into string instructions.
void *(*volatile copy)(void *, const void *, std::size_t) = std::memcpy;

// Runs part(t, parts) on parts threads at once, the calling one among them.
template <class F>
void onthreads(unsigned parts, F part)
{
    std::vector<std::thread> others;
    others.reserve(parts - 1);
    for (unsigned t = 1; t < parts; ++t) {
        others.emplace_back(part, t, parts);
    }
    part(0U, parts);
    for (std::thread &t : others) {
        t.join();
    }
}

void copied(benchmark::State &state, std::size_t bytes, unsigned parts)
{
    const std::uint8_t *in = input();
    std::uint8_t *out = output();
    for (auto _ : state) {
        onthreads(parts, [&](unsigned t, unsigned n) {
            const std::size_t first = bytes / n * t;
            copy(out + first, in + first, t + 1 == n ? bytes - first : bytes / n);
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// count elements of width bytes there or back, in parts, each a multiple of
// 8 elements but the last, on as many threads.
void transposed(benchmark::State &state, const bitplanes::method *m, bool forward,
                std::size_t width, std::size_t count, unsigned parts)
{
    const std::uint8_t *in = input();
    std::uint8_t *out = output();
    const std::size_t stride = (count + 7) / 8;
    const std::size_t span = 8 * width * stride;
    int failed = BITPLANES_OK;
    for (auto _ : state) {
        onthreads(parts, [&](unsigned t, unsigned n) {
            const std::size_t first = count / n / 8 * 8 * t;
            const std::size_t part = t + 1 == n ? count - first : count / n / 8 * 8;
            const int r =
                forward ? bitplanes::transposewith(*m, in + first * width, part, width,
                                                   out + first / 8, stride, span - first / 8)
                        : bitplanes::untransposewith(*m, in + first / 8, stride, span - first / 8,
                                                     part, width, out + first * width);
            if (r != BITPLANES_OK) {
                failed = r;
            }
        });
        if (failed != BITPLANES_OK) {
            state.SkipWithError(bitplanes_strerror(failed));
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(count * width));
}

const bool registered = [] {
    const auto row = [](const bitplanes::method *m, bool forward, std::size_t width,
                        const std::string &size, std::size_t count, unsigned parts) {
        const std::string name = std::string("library/") + m->name +
                                 (forward ? "/transpose/" : "/untranspose/") +
                                 std::to_string(8 * width) + "/" + size;
        benchmark::RegisterBenchmark(name.c_str(), transposed, m, forward, width, count, parts);
    };
    std::vector<const bitplanes::method *> methods;
    for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
        const bitplanes::method *m = &bitplanes::methodat(i);
        if (m->runs()) {
            methods.push_back(m);
        } else {
            (void)std::fprintf(stderr, "library/%s skipped: the processor lacks %s\n", m->name,
                               m->needs);
        }
    }
    for (const size &s : sizes) {
        benchmark::RegisterBenchmark((std::string("memcpy/") + s.name).c_str(), copied, s.bytes,
                                     1U);
        for (std::size_t w : widths) {
            for (const bitplanes::method *m : methods) {
                for (const bool forward : {true, false}) {
                    row(m, forward, w, s.name, s.bytes / w, 1);
                    if (s.bytes == std::size_t{16} << 20 &&
                        (w == 1 || w == 2 || w == 4 || w == 8)) {
                        row(m, forward, w, std::string(s.name) + "+", s.bytes / w + past, 1);
                    }
                }
            }
        }
    }
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned parts : {1U, 2U, 4U, processors}) {
        if (parts > processors || (parts == processors && processors <= 4)) {
            continue;
        }
        const std::string on = "256MiB/threads:" + std::to_string(parts);
        benchmark::RegisterBenchmark(("memcpy/" + on).c_str(), copied, largest, parts)
            ->UseRealTime();
        for (std::size_t w : {std::size_t{2}, std::size_t{4}}) {
            for (const bool forward : {true, false}) {
                const bitplanes::method *m = &bitplanes::chosen();
                const std::string name = std::string("library/") + m->name +
                                         (forward ? "/transpose/" : "/untranspose/") +
                                         std::to_string(8 * w) + "/" + on;
                benchmark::RegisterBenchmark(name.c_str(), transposed, m, forward, w, largest / w,
                                             parts)
                    ->UseRealTime();
            }
        }
    }
    return true;
}();

} // namespace
