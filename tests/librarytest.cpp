// The library's methods, each forced in turn through bitplanes::transposewith
// and bitplanes::untransposewith, against the layout as bitplanes.h states
// it, written here bit by bit: every method of the build that the processor
// runs, and the GFNI methods on the portable definitions of their
// instructions on every build that runs on its own machine, not under an
// emulator (tests/CMakeLists.txt says why).

#include "bitplanes.h"
#include "method.h"
#include "portablegfni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// bitplanes.h's layout: plane 8b + c holds bit c of byte b of every element,
// planes of ceil(count / 8) bytes one after the other, element i at bit
// i % 8 of byte i / 8, every other bit zero.
bytes layout(const std::uint8_t *elements, std::size_t count, std::size_t width)
{
    const std::size_t stride = (count + 7) / 8;
    bytes planes(8 * width * stride, 0);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < width; ++b) {
            for (unsigned c = 0; c < 8; ++c) {
                if (((elements[i * width + b] >> c) & 1U) != 0) {
                    planes[(8 * b + c) * stride + i / 8] |=
                        static_cast<std::uint8_t>(1U << (i % 8));
                }
            }
        }
    }
    return planes;
}

constexpr std::uint8_t canary = 0xa5;
// Room either side of what a call may write, filled with the canary.
constexpr std::size_t margin = 64;

std::string hex(unsigned x)
{
    char s[8];
    (void)std::snprintf(s, sizeof s, "0x%02x", x);
    return s;
}

// The first byte of got that is not expected's, told as plane and byte where
// stride is not 0 and as element and byte where it is; or empty. got holds
// margin canary bytes either side.
std::string firstdifference(const bytes &got, const bytes &expected, std::size_t stride,
                            std::size_t width)
{
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool inside = i >= margin && i < margin + expected.size();
        const unsigned want = inside ? expected[i - margin] : canary;
        if (got[i] == want) {
            continue;
        }
        std::string where;
        if (!inside) {
            where = "byte " + std::to_string(i) + " of the margin, which nothing may write,";
        } else if (stride != 0) {
            where = "plane " + std::to_string((i - margin) / stride) + ", byte " +
                    std::to_string((i - margin) % stride) + ",";
        } else {
            where = "element " + std::to_string((i - margin) / width) + ", byte " +
                    std::to_string((i - margin) % width) + ",";
        }
        return where + " is " + hex(got[i]) + " where " + hex(want) + " belongs";
    }
    return "";
}

// The first 64-byte boundary at or after p.
std::uint8_t *aligned(std::uint8_t *p)
{
    return p + (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
}

// The elements at offset from a 64-byte boundary, transposed by m into planes
// at planeoffset from one, against the layout; the planes back into elements
// at offset again, against the elements. Every byte of the output must be
// written, and none around it. Returns what went wrong, or empty.
std::string roundtrip(const bitplanes::method &m, const bytes &elements, std::size_t width,
                      std::size_t offset, std::size_t planeoffset)
{
    const std::size_t count = elements.size() / width;
    const std::string call = "width " + std::to_string(width) + ", count " + std::to_string(count) +
                             ", offsets " + std::to_string(offset) + " and " +
                             std::to_string(planeoffset) + ": ";
    const bytes expected = layout(elements.data(), count, width);
    const std::size_t size = bitplanes_size(count, width);
    if (size != expected.size()) {
        return call + "bitplanes_size says " + std::to_string(size) + " bytes";
    }

    // One spare 64 bytes in front of each, so that the offsets are from a
    // boundary whatever the allocator's alignment.
    bytes in(64 + offset + elements.size());
    std::uint8_t *start = aligned(in.data()) + offset;
    std::copy(elements.begin(), elements.end(), start);
    bytes planes(64 + planeoffset + 2 * margin + size, canary);
    std::uint8_t *planesat = aligned(planes.data()) + planeoffset + margin;
    int result = bitplanes::transposewith(m, start, count, width, planesat, size);
    if (result != BITPLANES_OK) {
        return call + "transposing returned " + std::to_string(result);
    }
    const bytes planesseen(planesat - margin, planesat + size + margin);
    if (std::string d = firstdifference(planesseen, expected, (count + 7) / 8, width); !d.empty()) {
        return call + "transposed, " + d;
    }

    std::fill(in.begin(), in.end(), canary);
    bytes out(64 + offset + 2 * margin + elements.size(), canary);
    std::uint8_t *back = aligned(out.data()) + offset + margin;
    result = bitplanes::untransposewith(m, planesat, size, count, width, back);
    if (result != BITPLANES_OK) {
        return call + "untransposing returned " + std::to_string(result);
    }
    const bytes elementsseen(back - margin, back + elements.size() + margin);
    if (std::string d = firstdifference(elementsseen, elements, 0, width); !d.empty()) {
        return call + "back, " + d;
    }
    return "";
}

bytes randombytes(std::mt19937 &rng, std::size_t n)
{
    bytes r(n);
    for (std::uint8_t &x : r) {
        x = static_cast<std::uint8_t>(rng());
    }
    return r;
}

constexpr std::size_t widths[] = {1, 2, 4, 8};

// Elements in the largest block any method transposes at once.
constexpr std::size_t largestblock = 1024;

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

// Random elements of every count from 0 to 300: none but the portable
// method's has a whole block among them, so these are its tails.
TEST_P(proven, every_count_to_300_every_width)
{
    std::mt19937 rng(300); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    for (std::size_t width : widths) {
        for (std::size_t count = 0; count <= 300; ++count) {
            ASSERT_EQ(roundtrip(method(), randombytes(rng, count * width), width, 0, 0), "");
        }
    }
}

// Whole blocks, and whole blocks and a tail, at every width; the last with
// planes 4097 bytes apart, which crowd a cache's sets, as planes a power of
// two apart do.
TEST_P(proven, large_counts_every_width)
{
    std::mt19937 rng(4096); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    for (std::size_t width : widths) {
        for (std::size_t count : {std::size_t{1024}, std::size_t{4099}, std::size_t{32773}}) {
            ASSERT_EQ(roundtrip(method(), randombytes(rng, count * width), width, 0, 0), "");
        }
    }
}

// The elements at every offset from 0 to 63 from a 64-byte boundary, and the
// planes at every offset too, in another order; a block and a tail.
TEST_P(proven, unaligned_at_every_offset)
{
    std::mt19937 rng(63); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    constexpr std::size_t count = largestblock + 37;
    for (std::size_t width : widths) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            ASSERT_EQ(roundtrip(method(), randombytes(rng, count * width), width, offset,
                                (29 * offset + 7) % 64),
                      "");
        }
    }
}

// Each element with one bit set, a different one in each neighbour: over 16
// rounds, every bit of every element of a block is the only one of its
// element once.
TEST_P(proven, moves_every_bit_of_a_block_to_its_plane)
{
    const std::size_t count = largestblock;
    for (unsigned round = 0; round < 16; ++round) {
        bytes elements(2 * count);
        for (std::size_t n = 0; n < count; ++n) {
            const unsigned bit = (n + round) % 16;
            elements[2 * n + bit / 8] = static_cast<std::uint8_t>(1U << (bit % 8));
        }
        ASSERT_EQ(roundtrip(method(), elements, 2, 0, 0), "") << "round " << round;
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
