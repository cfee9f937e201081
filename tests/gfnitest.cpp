// The instructions of the GFNI transpositions: their portable definitions
// (lib/x86portable.h) against hand-worked cases on every processor, and
// each native instruction against its definition over edge and random
// inputs wherever the processor has it.

#include "gfniops.h"
#include "x86instructions.h"

#include "method.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr zmminstructions portablezmm = zmminstructionsof<bitplanes::gfniops::portable512>();
constexpr ymminstructions portableymm = ymminstructionsof<bitplanes::gfniops::portable256>();

template <std::size_t n>
std::string describe(const std::array<std::uint8_t, n> &v)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        char buf[8];
        (void)std::snprintf(buf, sizeof buf, "%s%02x",
                            i == 0       ? ""
                            : i % 8 == 0 ? " | "
                                         : " ",
                            unsigned{v[i]});
        s += buf;
    }
    return s;
}

// The bytes of a 64-bit lane, lowest first, in every lane of an n-byte register.
template <std::size_t n>
std::array<std::uint8_t, n> everylane(std::uint64_t lane)
{
    std::array<std::uint8_t, n> r;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = static_cast<std::uint8_t>(lane >> (8 * (i % 8)));
    }
    return r;
}

// Byte i holds first + i.
template <std::size_t n>
std::array<std::uint8_t, n> counting(unsigned first)
{
    std::array<std::uint8_t, n> r;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = static_cast<std::uint8_t>(first + i);
    }
    return r;
}

// Hand-worked cases, read off the instructions' definitions, on the portable
// instructions and on the native ones this processor has.

template <class instructions>
struct named {
    const char *name;
    const instructions *set;
};

template <class instructions>
void PrintTo(const named<instructions> &s, std::ostream *os)
{
    *os << s.name;
}

template <class instructions>
std::string nameof(const testing::TestParamInfo<named<instructions>> &p)
{
    return p.param.name;
}

std::vector<named<zmminstructions>> zmmsets()
{
    std::vector<named<zmminstructions>> sets = {{"portable", &portablezmm}};
#if defined(BITPLANES_METHOD_gfniavx512)
    if (bitplanes::runsgfniavx512()) {
        sets.push_back({"avx512", &avx512instructions});
    }
#endif
    return sets;
}

std::vector<named<ymminstructions>> ymmsets()
{
    std::vector<named<ymminstructions>> sets = {{"portable", &portableymm}};
#if defined(BITPLANES_METHOD_gfniavx2)
    if (bitplanes::runsgfniavx2()) {
        sets.push_back({"avx2", &avx2instructions});
    }
#endif
    return sets;
}

class zmmhandworked : public testing::TestWithParam<named<zmminstructions>> {};
class ymmhandworked : public testing::TestWithParam<named<ymminstructions>> {};

// One 64-bit lane of gf2p8affineqb: the matrix, eight bytes of x, the
// immediate, and the eight bytes of the result.
struct affinecase {
    const char *what;
    std::uint64_t matrix;
    std::array<std::uint8_t, 8> x;
    std::uint8_t imm;
    std::array<std::uint8_t, 8> expected;
};

const affinecase affinecases[] = {
    // Row i is byte 7 - i: 1 << i in byte 7 - i keeps bit i.
    {"the identity matrix gives x",
     0x0102040810204080,
     {0x00, 0x01, 0x80, 0x5a, 0xff, 0x12, 0x34, 0xc3},
     0x00,
     {0x00, 0x01, 0x80, 0x5a, 0xff, 0x12, 0x34, 0xc3}},
    {"the immediate is XORed into the result",
     0x0102040810204080,
     {0x00, 0x01, 0x80, 0x5a, 0xff, 0x12, 0x34, 0xc3},
     0xa5,
     {0xa5, 0xa4, 0x25, 0xff, 0x5a, 0xb7, 0x91, 0x66}},
    {"1 << k in byte k reverses the bits",
     0x8040201008040201,
     {0x01, 0x80, 0x0f, 0x12, 0x5a, 0xff, 0x00, 0x03},
     0x00,
     {0x80, 0x01, 0xf0, 0x48, 0x5a, 0xff, 0x00, 0xc0}},
    {"every bit is the parity of its row AND x",
     0xffffffffffffffff,
     {0x00, 0x01, 0x03, 0x07, 0xff, 0xfe, 0x81, 0x80},
     0x00,
     {0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff}},
    {"the lane's top byte makes bit 0",
     0x0100000000000000,
     {0x01, 0xfe, 0xff, 0x00, 0x81, 0x7e, 0x03, 0x02},
     0x00,
     {0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00}},
    {"the lane's bottom byte makes bit 7",
     0x0000000000000001,
     {0x01, 0xfe, 0xff, 0x00, 0x81, 0x7e, 0x03, 0x02},
     0x00,
     {0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}},
    // Byte p of the matrix has bits 0 to p set. Bit i of the result for
    // 1 << c is bit c of byte 7 - i: set for i = 0 to 7 - c.
    {"unit bytes read the matrix's columns",
     0xff7f3f1f0f070301,
     {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
     0x00,
     {0xff, 0x7f, 0x3f, 0x1f, 0x0f, 0x07, 0x03, 0x01}},
};

template <std::size_t n>
void checkaffine(std::array<std::uint8_t, n> (*op)(const std::array<std::uint8_t, n> &,
                                                   const std::array<std::uint8_t, n> &,
                                                   std::uint8_t))
{
    for (const affinecase &c : affinecases) {
        std::array<std::uint8_t, n> x;
        std::array<std::uint8_t, n> expected;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = c.x[i % 8];
            expected[i] = c.expected[i % 8];
        }
        EXPECT_EQ(describe(op(x, everylane<n>(c.matrix), c.imm)), describe(expected)) << c.what;
    }
    // Each lane its own matrix: in lane l, only row l is all ones, so x = 1
    // gives 1 << l in every byte of lane l.
    std::array<std::uint8_t, n> matrices{};
    std::array<std::uint8_t, n> expected{};
    for (std::size_t l = 0; l < n / 8; ++l) {
        matrices[8 * l + 7 - l] = 0xff;
        for (std::size_t i = 0; i < 8; ++i) {
            expected[8 * l + i] = static_cast<std::uint8_t>(1U << l);
        }
    }
    std::array<std::uint8_t, n> ones;
    ones.fill(1);
    EXPECT_EQ(describe(op(ones, matrices, 0)), describe(expected))
        << "each 64-bit lane takes the matrix in its own lane";
}

TEST_P(zmmhandworked, gf2p8affineqb)
{
    checkaffine<64>(GetParam().set->gf2p8affineqb);
}

TEST_P(ymmhandworked, gf2p8affineqb)
{
    checkaffine<32>(GetParam().set->gf2p8affineqb);
}

TEST_P(zmmhandworked, vpermt2b_picks_from_two_tables_by_bit_6)
{
    bytes64 a;
    bytes64 b;
    for (std::size_t i = 0; i < 64; ++i) {
        a[i] = static_cast<std::uint8_t>(0xff - i);
        b[i] = static_cast<std::uint8_t>(0xbf - i);
    }
    // Every other index is its own position: byte i of a.
    bytes64 idx = counting<64>(0);
    bytes64 expected = a;
    const struct {
        std::size_t at;
        std::uint8_t idx, expected;
    } picks[] = {
        {0, 63, 0xc0},   // a[63]
        {1, 64, 0xbf},   // b[0]
        {2, 127, 0x80},  // b[63]
        {3, 0x80, 0xff}, // a[0]: bit 7 is ignored
        {4, 0xc1, 0xbe}, // b[1]
        {5, 0x45, 0xba}, // b[5]
    };
    for (const auto &p : picks) {
        idx[p.at] = p.idx;
        expected[p.at] = p.expected;
    }
    EXPECT_EQ(describe(GetParam().set->vpermt2b(a, idx, b)), describe(expected));
}

TEST_P(zmmhandworked, vpblendmq_takes_the_masked_qwords_of_b)
{
    const bytes64 a = counting<64>(0x00);
    const bytes64 b = counting<64>(0x80);
    bytes64 expected = a;
    for (std::size_t q : {1U, 2U, 7U}) {
        for (std::size_t i = 0; i < 8; ++i) {
            expected[8 * q + i] = b[8 * q + i];
        }
    }
    EXPECT_EQ(describe(GetParam().set->vpblendmq(0x86, a, b)), describe(expected));
}

TEST_P(zmmhandworked, vpunpcklqdq_and_vpunpckhqdq_take_each_lanes_low_or_high_qword)
{
    const bytes64 a = counting<64>(0x00);
    const bytes64 b = counting<64>(0x80);
    bytes64 low;
    bytes64 high;
    for (std::size_t lane = 0; lane < 64; lane += 16) {
        for (std::size_t i = 0; i < 8; ++i) {
            low[lane + i] = a[lane + i];
            low[lane + 8 + i] = b[lane + i];
            high[lane + i] = a[lane + 8 + i];
            high[lane + 8 + i] = b[lane + 8 + i];
        }
    }
    EXPECT_EQ(describe(GetParam().set->vpunpcklqdq(a, b)), describe(low));
    EXPECT_EQ(describe(GetParam().set->vpunpckhqdq(a, b)), describe(high));
}

TEST_P(zmmhandworked, vshufi64x2_takes_two_lanes_of_a_then_two_of_b)
{
    const bytes64 a = counting<64>(0x00);
    const bytes64 b = counting<64>(0x80);
    // Lanes 3 and 0 of a, then 2 and 1 of b.
    bytes64 expected;
    const std::size_t from[4] = {3, 0, 2, 1};
    for (std::size_t lane = 0; lane < 4; ++lane) {
        for (std::size_t i = 0; i < 16; ++i) {
            expected[16 * lane + i] = (lane < 2 ? a : b)[16 * from[lane] + i];
        }
    }
    EXPECT_EQ(describe(GetParam().set->vshufi64x2(a, b, 0x63)), describe(expected));
}

TEST_P(zmmhandworked, vpermb_picks_from_one_table_by_bits_0_to_5)
{
    const bytes64 a = counting<64>(0x40);
    bytes64 idx = counting<64>(0);
    bytes64 expected = a;
    const struct {
        std::size_t at;
        std::uint8_t idx, expected;
    } picks[] = {
        {0, 63, 0x7f},   // a[63]
        {1, 0x40, 0x40}, // a[0]: bit 6 is ignored
        {2, 0x80, 0x40}, // a[0]: bit 7 is ignored
        {3, 0xff, 0x7f}, // a[63]
        {63, 0x05, 0x45},
    };
    for (const auto &p : picks) {
        idx[p.at] = p.idx;
        expected[p.at] = p.expected;
    }
    EXPECT_EQ(describe(GetParam().set->vpermb(idx, a)), describe(expected));
}

// Byte j of lane l of the low interleave is byte j / 2 of lane l of a or of
// b, the high one's byte 8 + j / 2, a's at even j.
template <std::size_t n>
void checkinterleaves(std::array<std::uint8_t, n> (*low)(const std::array<std::uint8_t, n> &,
                                                         const std::array<std::uint8_t, n> &),
                      std::array<std::uint8_t, n> (*high)(const std::array<std::uint8_t, n> &,
                                                          const std::array<std::uint8_t, n> &))
{
    const std::array<std::uint8_t, n> a = counting<n>(0x00);
    const std::array<std::uint8_t, n> b = counting<n>(0x80);
    std::array<std::uint8_t, n> lo;
    std::array<std::uint8_t, n> hi;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i / 16 * 16 + i % 16 / 2;
        lo[i] = i % 2 == 0 ? a[from] : b[from];
        hi[i] = i % 2 == 0 ? a[from + 8] : b[from + 8];
    }
    EXPECT_EQ(describe(low(a, b)), describe(lo));
    EXPECT_EQ(describe(high(a, b)), describe(hi));
    // The first two lanes written out, to read against the manual.
    const std::string lanes = "00 80 01 81 02 82 03 83 | 04 84 05 85 06 86 07 87 | "
                              "10 90 11 91 12 92 13 93 | 14 94 15 95 16 96 17 97";
    EXPECT_EQ(describe(low(a, b)).substr(0, lanes.size()), lanes);
    const std::string highlanes = "08 88 09 89 0a 8a 0b 8b | 0c 8c 0d 8d 0e 8e 0f 8f | "
                                  "18 98 19 99 1a 9a 1b 9b | 1c 9c 1d 9d 1e 9e 1f 9f";
    EXPECT_EQ(describe(high(a, b)).substr(0, highlanes.size()), highlanes);
}

TEST_P(zmmhandworked, vpunpcklbw_and_vpunpckhbw_interleave_each_lane)
{
    checkinterleaves<64>(GetParam().set->vpunpcklbw, GetParam().set->vpunpckhbw);
}

TEST_P(zmmhandworked, storent_writes_its_64_bytes_alone)
{
    alignas(64) std::array<std::uint8_t, 192> memory;
    memory.fill(0xee);
    GetParam().set->storent(memory.data() + 64, counting<64>(0x80));
    std::array<std::uint8_t, 192> expected;
    expected.fill(0xee);
    for (std::size_t i = 0; i < 64; ++i) {
        expected[64 + i] = static_cast<std::uint8_t>(0x80 + i);
    }
    EXPECT_EQ(describe(memory), describe(expected));
}

TEST_P(ymmhandworked, vpshufb_stays_in_its_lane_and_zeroes_on_bit_7)
{
    const bytes32 a = counting<32>(0x20);
    // Every other control byte is its own place in the lane: the same byte.
    bytes32 control;
    for (std::size_t i = 0; i < 32; ++i) {
        control[i] = static_cast<std::uint8_t>(i % 16);
    }
    bytes32 expected = a;
    const struct {
        std::size_t at;
        std::uint8_t control, expected;
    } picks[] = {
        {0, 0x0f, 0x2f},  // byte 15
        {1, 0x80, 0x00},  // zeroed
        {2, 0x10, 0x20},  // bits 4 to 6 ignored: byte 0 of this lane
        {16, 0x00, 0x30}, // byte 0 of the upper lane
        {17, 0x7f, 0x3f}, // byte 15 of the upper lane
        {18, 0xff, 0x00}, // zeroed
    };
    for (const auto &p : picks) {
        control[p.at] = p.control;
        expected[p.at] = p.expected;
    }
    EXPECT_EQ(describe(GetParam().set->vpshufb(a, control)), describe(expected));
}

TEST_P(ymmhandworked, vpunpcklbw_and_vpunpckhbw_interleave_each_lane)
{
    checkinterleaves<32>(GetParam().set->vpunpcklbw, GetParam().set->vpunpckhbw);
}

// Unit j of lane l of the low interleave of units of u bytes is unit j / 2
// of lane l of a or of b, the high one's unit 8 / u + j / 2, a's at even j.
TEST_P(ymmhandworked, unpacks_of_wider_units_interleave_each_lane)
{
    const bytes32 a = counting<32>(0x00);
    const bytes32 b = counting<32>(0x80);
    // The first lane of each low interleave written out, to read against
    // the manual.
    const struct {
        std::size_t unit;
        const char *lane;
    } cases[] = {
        {2, "00 01 80 81 02 03 82 83 | 04 05 84 85 06 07 86 87"},
        {4, "00 01 02 03 80 81 82 83 | 04 05 06 07 84 85 86 87"},
        {8, "00 01 02 03 04 05 06 07 | 80 81 82 83 84 85 86 87"},
    };
    for (std::size_t level = 0; level < 3; ++level) {
        const std::size_t unit = cases[level].unit;
        for (std::size_t high = 0; high < 2; ++high) {
            bytes32 expected;
            for (std::size_t i = 0; i < 32; ++i) {
                const std::size_t j = i % 16 / unit;
                const std::size_t from = i / 16 * 16 + 8 * high + j / 2 * unit + i % unit;
                expected[i] = j % 2 == 0 ? a[from] : b[from];
            }
            const std::string got = describe(GetParam().set->unpack[level][high](a, b));
            EXPECT_EQ(got, describe(expected))
                << "units of " << unit << (high != 0 ? ", high" : ", low");
            if (high == 0) {
                EXPECT_EQ(got.substr(0, std::string(cases[level].lane).size()), cases[level].lane);
            }
        }
    }
}

TEST_P(ymmhandworked, vperm2i128_picks_each_lane_or_zeroes_it)
{
    const bytes32 a = counting<32>(0x00);
    const bytes32 b = counting<32>(0x80);
    // Each lane: a lane of a (0, 1) or of b (2, 3), -1 for zeroes.
    const struct {
        std::uint8_t imm;
        int lane[2];
    } cases[] = {
        {0x20, {0, 2}},  {0x31, {1, 3}},
        {0x01, {1, 0}},  {0x08, {-1, 0}}, // bit 3 of the low nibble zeroes lane 0
        {0x96, {2, -1}},                  // bit 2 is ignored: 6 is b's lane 0
        {0x7f, {-1, 3}},
    };
    for (const auto &c : cases) {
        bytes32 expected;
        for (std::size_t i = 0; i < 32; ++i) {
            const int from = c.lane[i / 16];
            expected[i] =
                from < 0 ? 0 : (from < 2 ? a : b)[16 * static_cast<std::size_t>(from % 2) + i % 16];
        }
        EXPECT_EQ(describe(GetParam().set->vperm2i128(a, b, c.imm)), describe(expected))
            << "imm " << unsigned{c.imm};
    }
}

TEST_P(ymmhandworked, storent_writes_its_32_bytes_alone)
{
    alignas(32) std::array<std::uint8_t, 96> memory;
    memory.fill(0xee);
    GetParam().set->storent(memory.data() + 32, counting<32>(0x80));
    std::array<std::uint8_t, 96> expected;
    expected.fill(0xee);
    for (std::size_t i = 0; i < 32; ++i) {
        expected[32 + i] = static_cast<std::uint8_t>(0x80 + i);
    }
    EXPECT_EQ(describe(memory), describe(expected));
}

TEST_P(ymmhandworked, loadu2x128_puts_low_in_the_lower_lane)
{
    const bytes32 memory = counting<32>(0x40);
    // high = bytes 0-15 of memory, low = bytes 16-31, one byte off alignment.
    std::uint8_t unaligned[33];
    std::copy(memory.begin(), memory.end(), unaligned + 1);
    bytes32 expected;
    std::copy(memory.begin() + 16, memory.end(), expected.begin());
    std::copy(memory.begin(), memory.begin() + 16, expected.begin() + 16);
    EXPECT_EQ(describe(GetParam().set->loadu2x128(unaligned + 1, unaligned + 17)),
              describe(expected));
}

// The halves of a register from and to two places: the low half from and to
// low, the high half from and to high, nothing beside them written. The
// places are unaligned, high below low.
template <std::size_t n>
void checkhalves(std::array<std::uint8_t, n> (*load)(const std::uint8_t *, const std::uint8_t *),
                 void (*store)(std::uint8_t *, std::uint8_t *, const std::array<std::uint8_t, n> &))
{
    constexpr std::size_t half = n / 2;
    std::array<std::uint8_t, 2 *n> memory = counting<2 * n>(0);
    std::array<std::uint8_t, n> expected;
    std::copy(memory.begin() + n + 1, memory.begin() + n + 1 + half, expected.begin());
    std::copy(memory.begin() + 3, memory.begin() + 3 + half, expected.begin() + half);
    if (load != nullptr) {
        EXPECT_EQ(describe(load(memory.data() + 3, memory.data() + n + 1)), describe(expected));
    }
    memory.fill(0xee);
    store(memory.data() + 3, memory.data() + n + 1, counting<n>(0x80));
    std::array<std::uint8_t, 2 * n> written;
    written.fill(0xee);
    for (std::size_t i = 0; i < half; ++i) {
        written[n + 1 + i] = static_cast<std::uint8_t>(0x80 + i);
        written[3 + i] = static_cast<std::uint8_t>(0x80 + half + i);
    }
    EXPECT_EQ(describe(memory), describe(written));
}

TEST_P(ymmhandworked, storeu2x128_keeps_each_half_in_its_place)
{
    checkhalves<32>(nullptr, GetParam().set->storeu2x128);
}

INSTANTIATE_TEST_SUITE_P(instructions, zmmhandworked, testing::ValuesIn(zmmsets()),
                         nameof<zmminstructions>);
INSTANTIATE_TEST_SUITE_P(instructions, ymmhandworked, testing::ValuesIn(ymmsets()),
                         nameof<ymminstructions>);

#if defined(BITPLANES_METHOD_gfniavx512) && defined(BITPLANES_METHOD_gfniavx2)
// Each native instruction against its portable definition, over edge inputs
// (every immediate; every index or control byte in every position; every
// matrix with a single bit set, so each bit of each row) and random ones.
// Each check returns the first difference with the operands that made it,
// or an empty string.

template <std::size_t n>
std::array<std::uint8_t, n> randombytes(std::mt19937 &rng)
{
    std::array<std::uint8_t, n> r;
    for (std::uint8_t &x : r) {
        x = static_cast<std::uint8_t>(rng());
    }
    return r;
}

// Byte i holds first + 37i: as first runs from 0 to 255, every byte value
// meets every position, a different one in each neighbour.
template <std::size_t n>
std::array<std::uint8_t, n> spread(unsigned first)
{
    std::array<std::uint8_t, n> r;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = static_cast<std::uint8_t>(first + 37 * i);
    }
    return r;
}

template <std::size_t n>
std::string differ(const std::array<std::uint8_t, n> &native,
                   const std::array<std::uint8_t, n> &portable, const std::string &operands)
{
    if (native == portable) {
        return "";
    }
    return operands + ": native " + describe(native) + ", portable " + describe(portable);
}

template <std::size_t n>
using affineop = std::array<std::uint8_t, n> (*)(const std::array<std::uint8_t, n> &,
                                                 const std::array<std::uint8_t, n> &, std::uint8_t);

// Every byte value as x, under every single-bit matrix and random ones, with
// every immediate.
template <std::size_t n>
std::string affinediffers(affineop<n> native, affineop<n> portable, std::mt19937 &rng)
{
    using bytes = std::array<std::uint8_t, n>;
    constexpr std::size_t lanes = n / 8;
    std::vector<bytes> xs;
    for (unsigned first = 0; first < 256; first += n) {
        xs.push_back(counting<n>(first));
    }
    std::vector<bytes> matrices;
    for (std::size_t bit = 0; bit < 64; bit += lanes) {
        bytes m{};
        for (std::size_t l = 0; l < lanes; ++l) {
            m[8 * l + (bit + l) / 8] = static_cast<std::uint8_t>(1U << ((bit + l) % 8));
        }
        matrices.push_back(m);
    }
    for (int i = 0; i < 8; ++i) {
        matrices.push_back(randombytes<n>(rng));
    }
    for (unsigned imm = 0; imm < 256; ++imm) {
        const auto i = static_cast<std::uint8_t>(imm);
        for (const bytes &a : matrices) {
            for (const bytes &x : xs) {
                std::string d = differ(native(x, a, i), portable(x, a, i),
                                       "x " + describe(x) + ", matrix " + describe(a) + ", imm " +
                                           std::to_string(imm));
                if (!d.empty()) {
                    return d;
                }
            }
        }
    }
    return "";
}

// The halves of a random register stored at, and loaded from, random memory
// at + 0 (the high half) and at + n + 1 (the low one).
template <std::size_t n>
std::string halvesdiffer(
    std::array<std::uint8_t, n> (*nativeload)(const std::uint8_t *, const std::uint8_t *),
    std::array<std::uint8_t, n> (*portableload)(const std::uint8_t *, const std::uint8_t *),
    void (*nativestore)(std::uint8_t *, std::uint8_t *, const std::array<std::uint8_t, n> &),
    void (*portablestore)(std::uint8_t *, std::uint8_t *, const std::array<std::uint8_t, n> &),
    std::size_t at, std::mt19937 &rng)
{
    std::array<std::uint8_t, 3 *n> memory = randombytes<3 * n>(rng);
    std::string d;
    if (nativeload != nullptr) {
        d = differ(nativeload(memory.data() + at, memory.data() + at + n + 1),
                   portableload(memory.data() + at, memory.data() + at + n + 1),
                   "loading the halves of " + describe(memory) + " at " + std::to_string(at));
    }
    const std::array<std::uint8_t, n> v = randombytes<n>(rng);
    std::array<std::uint8_t, 3 *n> stored = memory;
    nativestore(memory.data() + at, memory.data() + at + n + 1, v);
    portablestore(stored.data() + at, stored.data() + at + n + 1, v);
    return d + differ(memory, stored,
                      "storing the halves of " + describe(v) + " at " + std::to_string(at));
}

std::string zmmdiffers(const zmminstructions &native, const zmminstructions &portable)
{
    std::mt19937 rng(64); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    std::string d = affinediffers<64>(native.gf2p8affineqb, portable.gf2p8affineqb, rng);
    for (unsigned first = 0; first < 256 && d.empty(); ++first) {
        const bytes64 a = randombytes<64>(rng);
        const bytes64 b = randombytes<64>(rng);
        const bytes64 idx = spread<64>(first);
        const auto imm = static_cast<std::uint8_t>(first);
        const std::string operands = describe(a) + " and " + describe(b);
        d = differ(native.vpermt2b(a, idx, b), portable.vpermt2b(a, idx, b),
                   "vpermt2b of " + describe(a) + ", index " + describe(idx) + ", " + describe(b)) +
            differ(native.vpermb(idx, a), portable.vpermb(idx, a),
                   "vpermb of index " + describe(idx) + ", " + describe(a)) +
            differ(native.vpblendmq(imm, a, b), portable.vpblendmq(imm, a, b),
                   "vpblendmq by " + std::to_string(first) + " of " + operands) +
            differ(native.vshufi64x2(a, b, imm), portable.vshufi64x2(a, b, imm),
                   "vshufi64x2 by " + std::to_string(first) + " of " + operands);
    }
    for (int round = 0; round < 100 && d.empty(); ++round) {
        const bytes64 a = randombytes<64>(rng);
        const bytes64 b = randombytes<64>(rng);
        const std::string operands = describe(a) + " and " + describe(b);
        d = differ(native.vpunpcklbw(a, b), portable.vpunpcklbw(a, b),
                   "vpunpcklbw of " + operands) +
            differ(native.vpunpckhbw(a, b), portable.vpunpckhbw(a, b),
                   "vpunpckhbw of " + operands) +
            differ(native.vpunpcklqdq(a, b), portable.vpunpcklqdq(a, b),
                   "vpunpcklqdq of " + operands) +
            differ(native.vpunpckhqdq(a, b), portable.vpunpckhqdq(a, b),
                   "vpunpckhqdq of " + operands);
        alignas(64) std::array<std::uint8_t, 128> memory = randombytes<128>(rng);
        alignas(64) std::array<std::uint8_t, 128> stored = memory;
        native.storent(memory.data() + 64, a);
        portable.storent(stored.data() + 64, a);
        d += differ(memory, stored, "storent of " + describe(a));
    }
    return d;
}

std::string ymmdiffers(const ymminstructions &native, const ymminstructions &portable)
{
    std::mt19937 rng(32); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    std::string d = affinediffers<32>(native.gf2p8affineqb, portable.gf2p8affineqb, rng);
    for (unsigned first = 0; first < 256 && d.empty(); ++first) {
        const bytes32 a = randombytes<32>(rng);
        const bytes32 b = randombytes<32>(rng);
        const bytes32 control = spread<32>(first);
        const auto imm = static_cast<std::uint8_t>(first);
        d = differ(native.vpshufb(a, control), portable.vpshufb(a, control),
                   "vpshufb of " + describe(a) + ", control " + describe(control)) +
            differ(native.vperm2i128(a, b, imm), portable.vperm2i128(a, b, imm),
                   "vperm2i128 by " + std::to_string(first) + " of " + describe(a) + " and " +
                       describe(b));
    }
    for (int round = 0; round < 100 && d.empty(); ++round) {
        const bytes32 a = randombytes<32>(rng);
        const bytes32 b = randombytes<32>(rng);
        const std::string operands = describe(a) + " and " + describe(b);
        d = differ(native.vpunpcklbw(a, b), portable.vpunpcklbw(a, b),
                   "vpunpcklbw of " + operands) +
            differ(native.vpunpckhbw(a, b), portable.vpunpckhbw(a, b), "vpunpckhbw of " + operands);
        for (std::size_t level = 0; level < 3; ++level) {
            for (std::size_t high = 0; high < 2; ++high) {
                d += differ(native.unpack[level][high](a, b), portable.unpack[level][high](a, b),
                            "unpack of " + std::to_string(2U << level) + "-byte units" +
                                (high != 0 ? ", high, of " : ", low, of ") + operands);
            }
        }
        alignas(32) std::array<std::uint8_t, 64> streamed = randombytes<64>(rng);
        alignas(32) std::array<std::uint8_t, 64> stored = streamed;
        native.storent(streamed.data() + 32, a);
        portable.storent(stored.data() + 32, a);
        d += differ(streamed, stored, "storent of " + describe(a));
        // From unaligned memory, the upper half read 32 bytes before the lower.
        const bytes64 memory = randombytes<64>(rng);
        const std::uint8_t *p = memory.data() + 1 + round % 15;
        d += differ(native.loadu2x128(p, p + 32), portable.loadu2x128(p, p + 32),
                    "loadu2x128 of " + describe(memory) + " at " +
                        std::to_string(p - memory.data()));
        d += halvesdiffer<32>(nullptr, nullptr, native.storeu2x128, portable.storeu2x128,
                              static_cast<std::size_t>(round % 16), rng);
    }
    return d;
}

TEST(gfninative, avx512_instructions_equal_their_definitions)
{
    if (!bitplanes::runsgfniavx512()) {
        GTEST_SKIP() << "the processor lacks GFNI and AVX-512 VBMI";
    }
    EXPECT_EQ(zmmdiffers(avx512instructions, portablezmm), "");
}

TEST(gfninative, avx2_instructions_equal_their_definitions)
{
    if (!bitplanes::runsgfniavx2()) {
        GTEST_SKIP() << "the processor lacks GFNI and AVX2";
    }
    EXPECT_EQ(ymmdiffers(avx2instructions, portableymm), "");
}
#endif

} // namespace
