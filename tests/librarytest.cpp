// The library's methods, each forced in turn through bitplanes::transposewith
// and bitplanes::untransposewith, against the layout as bitplanes.h states
// it, written here bit by bit: every method of the build that the processor
// runs, and the GFNI methods on the portable definitions of their
// instructions on every build that runs on its own machine, not under an
// emulator (tests/CMakeLists.txt says why).

#include "bitplanes.h"
#include "blocks.h"
#include "method.h"
#include "portablegfni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#if !defined(__wasm__)
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#endif

namespace {

using buffer = std::vector<std::uint8_t>;

constexpr std::uint8_t canary = 0xa5;
// Room either side of what a call may write, filled with the canary.
constexpr std::size_t margin = 64;

std::size_t rowof(std::size_t count)
{
    return (count + 7) / 8;
}

// The planes' span at a stride: from the first plane's first byte to the
// last one's last.
std::size_t spanof(std::size_t count, std::size_t width, std::size_t stride)
{
    return (8 * width - 1) * stride + rowof(count);
}

// bitplanes.h's layout: plane 8b + c holds bit c of byte b of every element,
// planes of ceil(count / 8) bytes a stride apart, element i at bit i % 8 of
// byte i / 8, every other bit of a plane zero, the bytes between the planes
// the canary, which no call may write.
buffer layout(const std::uint8_t *elements, std::size_t count, std::size_t width,
              std::size_t stride)
{
    buffer planes(spanof(count, width, stride), canary);
    for (std::size_t m = 0; m < rowof(count); ++m) {
        const std::uint8_t *group = elements + 8 * m * width;
        const std::size_t n = std::min<std::size_t>(8, count - 8 * m);
        for (std::size_t b = 0; b < width; ++b) {
            std::uint8_t column[8] = {};
            for (std::size_t i = 0; i < n; ++i) {
                column[i] = group[i * width + b];
            }
            for (unsigned c = 0; c < 8; ++c) {
                unsigned byte = 0;
                for (unsigned i = 0; i < 8; ++i) {
                    byte |= ((unsigned{column[i]} >> c) & 1U) << i;
                }
                planes[(8 * b + c) * stride + m] = static_cast<std::uint8_t>(byte);
            }
        }
    }
    return planes;
}

buffer randombytes(std::size_t n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    buffer r(n);
    for (std::size_t i = 0; i < n; i += 8) {
        const std::uint64_t x = rng();
        std::memcpy(r.data() + i, &x, std::min<std::size_t>(8, n - i));
    }
    return r;
}

// Random elements and their planes, made once for all the methods that the
// case is run on: the largest cases take longer to model than to transpose.
struct modelled {
    buffer elements;
    buffer planes;
};

const modelled &modelof(std::size_t count, std::size_t width, std::size_t stride, unsigned seed)
{
    static std::map<std::tuple<std::size_t, std::size_t, std::size_t, unsigned>, modelled> made;
    auto [at, fresh] = made.try_emplace({count, width, stride, seed});
    if (fresh) {
        at->second.elements = randombytes(count * width, seed);
        at->second.planes = layout(at->second.elements.data(), count, width, stride);
    }
    return at->second;
}

std::string hex(unsigned x)
{
    char s[8];
    (void)std::snprintf(s, sizeof s, "0x%02x", x);
    return s;
}

// The first byte of got (with margin bytes either side) that is not
// expected's (with the canary either side), told as plane and byte where
// stride is not 0 and as element and byte where it is; or empty.
std::string firstdifference(const std::uint8_t *got, const buffer &expected, std::size_t margins,
                            std::size_t stride, std::size_t width)
{
    if ((expected.empty() || std::memcmp(got + margins, expected.data(), expected.size()) == 0) &&
        std::all_of(got, got + margins, [](std::uint8_t x) { return x == canary; }) &&
        std::all_of(got + margins + expected.size(), got + 2 * margins + expected.size(),
                    [](std::uint8_t x) { return x == canary; })) {
        return "";
    }
    for (std::size_t i = 0; i < expected.size() + 2 * margins; ++i) {
        const bool inside = i >= margins && i < margins + expected.size();
        const unsigned want = inside ? expected[i - margins] : canary;
        if (got[i] == want) {
            continue;
        }
        std::string where;
        if (!inside) {
            where = "byte " + std::to_string(i) + " of the margins, which nothing may write,";
        } else if (stride != 0) {
            where = "plane " + std::to_string((i - margins) / stride) + ", byte " +
                    std::to_string((i - margins) % stride) + ",";
        } else {
            where = "element " + std::to_string((i - margins) / width) + ", byte " +
                    std::to_string((i - margins) % width) + ",";
        }
        return where + " is " + hex(got[i]) + " where " + hex(want) + " belongs";
    }
    return "";
}

// Where a call's bytes lie: offset bytes past a 64-byte boundary with margin
// canary bytes either side; or, where the system protects pages, flush
// against a page nothing may touch, just before them or just after.
enum class placement { margins, guardbefore, guardafter };

class place {
public:
    place(std::size_t length, std::size_t offset, placement side) : n(length), where(side)
    {
#if !defined(__wasm__)
        if (where != placement::margins) {
            const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            pages = (n + page - 1) / page * page + 2 * page;
            void *p = mmap(nullptr, pages, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            mapped = static_cast<std::uint8_t *>(p == MAP_FAILED ? nullptr : p);
            if (mapped != nullptr &&
                mprotect(mapped + page, pages - 2 * page, PROT_READ | PROT_WRITE) == 0) {
                at = where == placement::guardbefore ? mapped + page : mapped + pages - page - n;
            }
            return;
        }
#endif
        memory.assign(64 + offset + 2 * margin + n, canary);
        std::uint8_t *start = memory.data() + margin;
        at = start + (64 - reinterpret_cast<std::uintptr_t>(start) % 64) % 64 + offset;
    }
    place(const place &) = delete;
    place &operator=(const place &) = delete;
    ~place()
    {
#if !defined(__wasm__)
        if (mapped != nullptr) {
            munmap(mapped, pages);
        }
#endif
    }
    std::uint8_t *data() const
    {
        return at;
    }
    // The canary bytes each side that can be read.
    std::size_t margins() const
    {
        return where == placement::margins ? margin : 0;
    }
    void fill(std::uint8_t x)
    {
        std::fill_n(at - margins(), n + 2 * margins(), x);
    }

private:
    std::size_t n;
    placement where;
    buffer memory;
#if !defined(__wasm__)
    std::uint8_t *mapped = nullptr;
    std::size_t pages = 0;
#endif
    std::uint8_t *at = nullptr;
};

struct roundcase {
    std::size_t width;
    std::size_t offset = 0;      // of the elements from a 64-byte boundary
    std::size_t planeoffset = 0; // of the planes
    std::size_t stride = 0;      // 0: the planes' own, ceil(count / 8)
    placement where = placement::margins;
};

// The elements at their place, transposed by m into planes at theirs,
// against the layout; the planes back into elements, against the elements.
// Every byte of each plane must be written, and none between or around
// them. Returns what went wrong, or empty.
std::string roundtrip(const bitplanes::method &m, const buffer &elements, const buffer &expected,
                      const roundcase &c)
{
    const std::size_t count = elements.size() / c.width;
    const std::size_t stride = c.stride == 0 ? rowof(count) : c.stride;
    const std::string call =
        "width " + std::to_string(c.width) + ", count " + std::to_string(count) + ", stride " +
        std::to_string(stride) + ", offsets " + std::to_string(c.offset) + " and " +
        std::to_string(c.planeoffset) +
        (c.where == placement::margins ? "" : ", against an inaccessible page") + ": ";
    const std::size_t span = expected.size();

    place in(elements.size(), c.offset, c.where);
    place planes(span, c.planeoffset, c.where);
    if (in.data() == nullptr || planes.data() == nullptr) {
        return call + "no memory with an inaccessible page beside it";
    }
    std::copy(elements.begin(), elements.end(), in.data());
    planes.fill(canary);
    int result =
        bitplanes::transposewith(m, in.data(), count, c.width, planes.data(), stride, span);
    if (result != BITPLANES_OK) {
        return call + "transposing returned " + std::to_string(result);
    }
    if (std::string d = firstdifference(planes.data() - planes.margins(), expected,
                                        planes.margins(), stride, c.width);
        !d.empty()) {
        return call + "transposed, " + d;
    }

    place out(elements.size(), c.offset, c.where);
    out.fill(canary);
    in.fill(canary);
    result = bitplanes::untransposewith(m, planes.data(), stride, span, count, c.width, out.data());
    if (result != BITPLANES_OK) {
        return call + "untransposing returned " + std::to_string(result);
    }
    if (std::string d =
            firstdifference(out.data() - out.margins(), elements, out.margins(), 0, c.width);
        !d.empty()) {
        return call + "back, " + d;
    }
    return "";
}

// Random elements of a count, at a case's stride, from a seed.
std::string roundtrip(const bitplanes::method &m, std::size_t count, const roundcase &c,
                      unsigned seed)
{
    const modelled &made = modelof(count, c.width, c.stride == 0 ? rowof(count) : c.stride, seed);
    return roundtrip(m, made.elements, made.planes, c);
}

// The widths the library has kernels of, and some that it makes of them:
// three bytes of a 24-bit sample, three 4-byte words of three floats, two
// 8-byte halves of a complex double.
constexpr std::size_t kernelwidths[] = {1, 2, 4, 8};
constexpr std::size_t everywidth[] = {1, 2, 4, 8, 3, 5, 6, 7, 12, 16};

std::vector<const bitplanes::method *> provenmethods()
{
    std::vector<const bitplanes::method *> all;
    for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
        all.push_back(&bitplanes::methodat(i));
    }
#ifdef BITPLANES_PORTABLE_GFNI
    all.push_back(&portablegfniavx512());
    all.push_back(&portablegfniavx2());
#endif
    return all;
}

class proven : public testing::TestWithParam<const bitplanes::method *> {
protected:
    void SetUp() override
    {
        if (!GetParam()->runs()) {
            GTEST_SKIP() << "the processor lacks " << GetParam()->needs;
        }
    }
    const bitplanes::method &method() const { return *GetParam(); }
};

// Every count from 0 to 300 at every width: no method has a whole block
// among them, so these are its tails and its calls of few elements.
TEST_P(proven, every_count_to_300_every_width)
{
    for (std::size_t width : everywidth) {
        for (std::size_t count = 0; count <= 300; ++count) {
            ASSERT_EQ(roundtrip(method(), count, {width}, 300), "");
        }
    }
}

// Whole blocks, and whole blocks and a tail, at every width; at the widths
// of the kernels, planes 4097 bytes apart too, which crowd a cache's sets.
TEST_P(proven, large_counts_every_width)
{
    for (std::size_t width : everywidth) {
        for (std::size_t count : {std::size_t{1024}, std::size_t{4099}}) {
            ASSERT_EQ(roundtrip(method(), count, {width}, 4096), "");
        }
    }
    for (std::size_t width : kernelwidths) {
        ASSERT_EQ(roundtrip(method(), 32773, {width}, 4096), "");
    }
}

// Planes an exact power of two apart, 4096 and 65536 bytes, put every plane's
// row of a block in the same sets of the cache; a count one below and one
// above each too, whose planes are as far apart or one byte further.
TEST_P(proven, planes_a_power_of_two_apart_and_either_side)
{
    for (std::size_t width : kernelwidths) {
        for (std::size_t apart : {std::size_t{4096}, std::size_t{65536}}) {
            for (std::size_t count : {8 * apart - 1, 8 * apart, 8 * apart + 1}) {
                ASSERT_EQ(roundtrip(method(), count, {width}, 65), "");
            }
        }
    }
}

// The elements at every offset from 0 to 63 from a 64-byte boundary, and the
// planes at every offset too, in another order; a block and a tail.
TEST_P(proven, unaligned_at_every_offset)
{
    for (std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8},
                              std::size_t{3}, std::size_t{12}}) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            ASSERT_EQ(roundtrip(method(), 1061, {width, offset, (29 * offset + 7) % 64},
                                static_cast<unsigned>(offset)),
                      "");
        }
    }
}

// The caller's strides: a byte past the planes' own, some buffer past, a
// multiple of 4 KiB, each row written and no byte between the rows.
TEST_P(proven, planes_at_the_callers_stride)
{
    for (std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
        for (std::size_t count :
             {std::size_t{1}, std::size_t{300}, std::size_t{1031}, std::size_t{5000}}) {
            for (std::size_t extra : {std::size_t{1}, std::size_t{61}, std::size_t{4096}}) {
                const std::size_t stride =
                    extra == 4096 ? (rowof(count) / 4096 + 1) * 4096 : rowof(count) + extra;
                ASSERT_EQ(roundtrip(method(), count, {width, 0, 0, stride}, 61), "");
            }
        }
    }
}

#if !defined(__wasm__)
// Elements and planes flush against pages that nothing may read or write,
// on either side: a byte read or written past either end of a buffer faults.
TEST_P(proven, reads_and_writes_nothing_past_either_end)
{
    for (placement where : {placement::guardbefore, placement::guardafter}) {
        for (std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                  std::size_t{8}, std::size_t{16}}) {
            for (std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{8},
                                      std::size_t{513}, std::size_t{1029}, std::size_t{4096}}) {
                ASSERT_EQ(roundtrip(method(), count, {width, 0, 0, 0, where}, 7), "");
                ASSERT_EQ(roundtrip(method(), count, {width, 0, 0, rowof(count) + 3, where}, 7),
                          "");
            }
        }
    }
}
#endif

// Outputs larger than the processor's last cache, which the methods write
// past the caches, from memory to memory: of every width for the method the
// library chooses, of 8 bytes for the others; on the instructions' portable
// definitions, which are slow, just large enough to be written past them.
TEST_P(proven, larger_than_the_last_cache)
{
#if defined(BITPLANES_EMULATED)
    GTEST_SKIP() << "under an emulator, the caches are this machine's and the case takes minutes";
#else
    long cache = 0;
#if defined(_SC_LEVEL3_CACHE_SIZE)
    cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
#endif
    std::size_t large =
        std::max(std::size_t{32} << 20, static_cast<std::size_t>(cache)) + (std::size_t{1} << 20);
    std::vector<std::size_t> of = {8};
    if (&method() == &bitplanes::chosen()) {
        of.assign(std::begin(kernelwidths), std::end(kernelwidths));
    } else if (std::string(method().name).rfind("portable-", 0) == 0) {
        large = bitplanes::blocks::streamfrom + 4096;
    }
    for (std::size_t width : of) {
        ASSERT_EQ(roundtrip(method(), large / width + 3, {width}, 1), "");
    }
#endif
}

// Each element with one bit set, a different one in each neighbour: over 16
// rounds, every bit of every element of 1024 is the only one of its element
// once.
TEST_P(proven, moves_every_bit_to_its_plane)
{
    constexpr std::size_t count = 1024;
    for (unsigned round = 0; round < 16; ++round) {
        buffer elements(2 * count);
        for (std::size_t n = 0; n < count; ++n) {
            const unsigned bit = (n + round) % 16;
            elements[2 * n + bit / 8] = static_cast<std::uint8_t>(1U << (bit % 8));
        }
        ASSERT_EQ(
            roundtrip(method(), elements, layout(elements.data(), count, 2, rowof(count)), {2}), "")
            << "round " << round;
    }
}

// An array split into chunks of random sizes (each a multiple of 8 elements
// but the last), each transposed at the array's stride into its place, in a
// random order, and at once from threads where there are any: the planes of
// one call over the whole array, byte for byte; and each chunk back from
// them, the array.
TEST_P(proven, chunks_in_any_order_and_from_threads_make_the_same_planes)
{
    std::mt19937 rng(8); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    for (std::size_t width :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8}, std::size_t{12}}) {
        for (int round = 0; round < 4; ++round) {
            const std::size_t count = 1 + rng() % 20000;
            const std::size_t stride = rowof(count);
            const buffer elements = randombytes(count * width, static_cast<unsigned>(count));
            const std::size_t span = spanof(count, width, stride);
            buffer whole(span, canary);
            ASSERT_EQ(bitplanes::transposewith(method(), elements.data(), count, width,
                                               whole.data(), stride, span),
                      BITPLANES_OK);
            // Each chunk's first element and its count, in a random order.
            std::vector<std::pair<std::size_t, std::size_t>> chunks;
            for (std::size_t first = 0; first < count;) {
                const std::size_t n =
                    std::min<std::size_t>(count - first, 8 * (1 + std::size_t{rng()} % 300));
                chunks.emplace_back(first, n);
                first += n;
            }
            std::shuffle(chunks.begin(), chunks.end(), rng);
            for (bool threads : {false, true}) {
#if defined(__wasm__)
                if (threads) {
                    continue;
                }
#endif
                const std::string how = std::string(threads ? "from threads" : "in turn") +
                                        ", width " + std::to_string(width) + ", count " +
                                        std::to_string(count) + ", " +
                                        std::to_string(chunks.size()) + " chunks";
                buffer planes(span, canary);
                buffer back(elements.size(), canary);
                std::atomic<std::size_t> next{0};
                std::atomic<int> failures{0};
                const auto work = [&](bool forward) {
                    for (std::size_t i = next++; i < chunks.size(); i = next++) {
                        const auto [f, n] = chunks[i];
                        const int r =
                            forward
                                ? bitplanes::transposewith(method(), elements.data() + f * width, n,
                                                           width, planes.data() + f / 8, stride,
                                                           span - f / 8)
                                : bitplanes::untransposewith(method(), whole.data() + f / 8, stride,
                                                             span - f / 8, n, width,
                                                             back.data() + f * width);
                        failures += r != BITPLANES_OK ? 1 : 0;
                    }
                };
                for (bool forward : {true, false}) {
                    next = 0;
#if !defined(__wasm__)
                    if (threads) {
                        std::vector<std::thread> pool;
                        pool.reserve(4);
                        for (int t = 0; t < 4; ++t) {
                            pool.emplace_back(work, forward);
                        }
                        for (std::thread &t : pool) {
                            t.join();
                        }
                        continue;
                    }
#endif
                    work(forward);
                }
                ASSERT_EQ(failures.load(), 0) << how;
                ASSERT_EQ(firstdifference(planes.data(), whole, 0, stride, width), "") << how;
                ASSERT_EQ(firstdifference(back.data(), elements, 0, 0, width), "") << how;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(library, proven, testing::ValuesIn(provenmethods()),
                         [](const testing::TestParamInfo<const bitplanes::method *> &p) {
                             std::string name = p.param->name;
                             for (char &c : name) {
                                 c = c == '-' || c == ' ' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
