// The transposition with GFNI, written once for the portable definitions of
// its instructions and for their intrinsics.
//
// gf2p8affineqb multiplies each byte x of its first operand by the 8x8 bit
// matrix in the same 64-bit lane of its second: bit i of the result is the
// parity of x AND byte 7 - i of the lane. Given data as the matrix and the
// unit byte 1 << c as x, bit i of the result is bit c of byte 7 - i of the
// lane: a column of the lane's 8x8 bits, read in one instruction. If byte
// 7 - i holds byte b of element 8m + i, for i = 0 to 7, that column is byte m
// of plane 8b + c. Byte permutes put eight elements' bytes in each lane
// before, and move the plane bytes to their places after.
//
// Two forms. On AVX-512 with VBMI, eight registers of 64 bytes hold the 512,
// and vpermt2b permutes bytes across two whole registers: 8 permutes fill
// the lanes, 16 gf2p8affineqb read the columns, 8 permutes place the plane
// bytes. On AVX2 (processors with GFNI but not AVX-512), byte shuffles stay
// within 16-byte lanes, and the plane bytes are brought together by the
// network's four rounds of interleaves instead (network.h).
#pragma once

#include "network.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace gfni {

// Byte j of a 64-bit lane of the first operand picks column column(j) of
// the lane's matrix: unit bytes 1 << column(j), repeated in every lane.
template <std::size_t n, class F>
constexpr std::array<std::uint8_t, n> unitbytes(F column)
{
    std::array<std::uint8_t, n> r{};
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = static_cast<std::uint8_t>(1U << column(static_cast<int>(i % 8)));
    }
    return r;
}

// The form for AVX-512 with VBMI. ops provides the vector type vec, of 64
// bytes, and: load(p), store(p, v), vpermt2b(a, idx, b),
// gf2p8affineqb<imm>(x, a), and gf2p8affineqbmasked<imm>(src, k, x, a), each
// as x86portable.h defines it.
namespace zmm {

using table = std::array<std::uint8_t, 64>;

// Register r holds input bytes 64r to 64r + 63: elements 32r to 32r + 31.
// lanes(s, b), for s = 0 to 3, is vpermt2b of registers 2s and 2s + 1 (64
// elements): its lane q holds byte b of elements 64s + 8q to 64s + 8q + 7,
// element 64s + 8q + i in byte 7 - i, as the matrix wants them. Element e of
// the pair is at byte 2e + b of the two, and bit 6 of the index picks the
// second register, which holds e = 32 to 63.
constexpr table lanesindex(int b)
{
    table r{};
    for (int q = 0; q < 8; ++q) {
        for (int i = 0; i < 8; ++i) {
            r[static_cast<std::size_t>(8 * q + 7 - i)] =
                static_cast<std::uint8_t>(2 * (8 * q + i) + b);
        }
    }
    return r;
}

// Column bytes for half h: byte j of each lane reads column 4h + j % 4. The
// four low bytes of a lane read columns 4h to 4h + 3 of one register's lane,
// and the four high bytes, write-masked, the same columns of another's.
constexpr table columns(int h)
{
    return unitbytes<64>([h](int j) { return 4 * h + j % 4; });
}

// The write-mask of the high four bytes of every lane.
inline constexpr std::uint64_t highbytes = 0xf0f0f0f0f0f0f0f0U;

// halves(t, h, b), for t = 0 and 1, is the columns 4h to 4h + 3 of
// lanes(2t, b) in bytes 0 to 3 of each lane, and of lanes(2t + 1, b) in
// bytes 4 to 7. Lane q, byte j then holds byte m = 16t + 8(j / 4) + q of
// plane 8b + 4h + j % 4.
//
// Output register d (bytes 64d to 64d + 63) is planes 2d and 2d + 1: byte o
// is byte m = o % 32 of plane 2d + o / 32, which is 8b + 4h + 2k + o / 32
// for b = d / 4, h = d / 2 % 2 and k = d % 2. It comes from halves(m / 16, h,
// b): vpermt2b of halves(0, h, b) and halves(1, h, b), with this index.
constexpr table placeindex(int k)
{
    table r{};
    for (int o = 0; o < 64; ++o) {
        const int m = o % 32;
        const int j = 4 * (m / 8 % 2) + 2 * k + o / 32;
        r[static_cast<std::size_t>(o)] = static_cast<std::uint8_t>(64 * (m / 16) + 8 * (m % 8) + j);
    }
    return r;
}

inline constexpr table lanesindices[2] = {lanesindex(0), lanesindex(1)};
inline constexpr table columnbytes[2] = {columns(0), columns(1)};
inline constexpr table placeindices[2] = {placeindex(0), placeindex(1)};

// Every loop is unrolled, so that each vector stays in a register of its own.
template <class ops>
void transpose512(const std::uint8_t *input, std::uint8_t *planes)
{
    using vec = typename ops::vec;
    vec in[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        in[r] = ops::load(input + 64 * r);
    }
    vec lanes[4][2];
#pragma GCC unroll 2
    for (int b = 0; b < 2; ++b) {
        const vec index = ops::load(lanesindices[b].data());
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
            lanes[s][b] = ops::vpermt2b(in[2 * s], index, in[2 * s + 1]);
        }
    }
    vec halves[2][2][2];
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        const vec column = ops::load(columnbytes[h].data());
#pragma GCC unroll 2
        for (int t = 0; t < 2; ++t) {
#pragma GCC unroll 2
            for (int b = 0; b < 2; ++b) {
                const vec low = ops::template gf2p8affineqb<0>(column, lanes[2 * t][b]);
                halves[t][h][b] = ops::template gf2p8affineqbmasked<0>(low, highbytes, column,
                                                                       lanes[2 * t + 1][b]);
            }
        }
    }
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
        const vec index = ops::load(placeindices[k].data());
#pragma GCC unroll 4
        for (int d = k; d < 8; d += 2) {
            const int b = d / 4;
            const int h = d / 2 % 2;
            ops::store(planes + 64 * d, ops::vpermt2b(halves[0][h][b], index, halves[1][h][b]));
        }
    }
}

} // namespace zmm

// The form for AVX2. ops provides the vector type vec, of 32 bytes, and:
// load(p), loadu2x128(high, low), store(p, v), vpshufb(a, control),
// gf2p8affineqb<imm>(x, a), and ziplo and ziphi (vpunpcklbw, vpunpckhbw), each
// as x86portable.h defines it.
namespace ymm {

using table = std::array<std::uint8_t, 32>;

// In each 16-byte lane, the low bytes of its eight elements in the low 64-bit
// lane and the high bytes in the high one, element i in byte 7 - i.
constexpr table splitbytes()
{
    table r{};
    for (int lane = 0; lane < 32; lane += 16) {
        for (int b = 0; b < 2; ++b) {
            for (int i = 0; i < 8; ++i) {
                r[static_cast<std::size_t>(lane + 8 * b + 7 - i)] =
                    static_cast<std::uint8_t>(2 * i + b);
            }
        }
    }
    return r;
}

inline constexpr table split = splitbytes();
// Byte c of each 64-bit lane reads column c: plane 8b + c.
inline constexpr table columnbytes = unitbytes<32>([](int c) { return c; });

// Register g holds elements 8g to 8g + 7 in its lower 16-byte lane and
// elements 128 + 8g to 128 + 8g + 7 in its upper one, as the network loads
// them. After the split and the columns, byte 8b + c of lane l is byte
// m = 16l + g of plane 8b + c: four rounds of interleaves swap the register
// number with the byte's place in its lane, and register 8b + c then holds
// plane 8b + c, byte m at 16l + g = m. Every loop is unrolled, as the
// network's are.
template <class ops>
void transpose512(const std::uint8_t *input, std::uint8_t *planes)
{
    using vec = typename ops::vec;
    const vec control = ops::load(split.data());
    const vec column = ops::load(columnbytes.data());
    vec x[16];
    vec y[16];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        const vec elements = ops::loadu2x128(input + 256 + 16 * g, input + 16 * g);
        x[g] = ops::template gf2p8affineqb<0>(column, ops::vpshufb(elements, control));
    }
    network::ziprows<ops>(x, y);
    network::ziprows<ops>(y, x);
    network::ziprows<ops>(x, y);
    network::ziprows<ops>(y, x);
#pragma GCC unroll 16
    for (int p = 0; p < 16; ++p) {
        ops::store(planes + 32 * p, x[p]);
    }
}

} // namespace ymm

} // namespace gfni
