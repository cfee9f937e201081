// The transposition with GFNI, both ways, written once for the portable
// definitions of its instructions and for their intrinsics.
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
// The way back is the same instruction: if byte 7 - c of a lane holds byte m
// of plane 8b + c, for c = 0 to 7, column j is byte b of element 8m + j.
//
// Two forms, on 512 and 256 elements, plane row 8b + k (64 and 32 bytes) at
// planesb + k * strideb. On AVX-512 with VBMI, eight registers of 64
// bytes hold the 512, and vpermt2b permutes bytes across two whole
// registers. On AVX2 (processors with GFNI but not AVX-512), byte shuffles
// stay within 16-byte lanes, and the plane bytes are brought together by the
// network's four rounds of interleaves instead (network.h).
//
// Every function here takes its ops as a template argument, and ops lives in
// the unnamed namespace of the file built for its instructions.
#pragma once

#include "network.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace bitplanes::gfni {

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
// bytes, and: load(p), store(p, v), loadu2x256(high, low), storeu2x256(high,
// low, v), vpermt2b(a, idx, b), gf2p8affineqb<imm>(x, a), and
// gf2p8affineqbmasked<imm>(src, k, x, a), each as x86portable.h defines it.
namespace zmm {

using table = std::array<std::uint8_t, 64>;

// Forward: register r holds input bytes 64r to 64r + 63, elements 32r to
// 32r + 31. lanes(s, b), for s = 0 to 3, is vpermt2b of registers 2s and
// 2s + 1 (64 elements): its lane q holds byte b of elements 64s + 8q to
// 64s + 8q + 7, element 64s + 8q + i in byte 7 - i, as the matrix wants
// them. Element e of the pair is at byte 2e + b of the two, and bit 6 of the
// index picks the second register, which holds e = 32 to 63.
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
// Output register d is planes 2d and 2d + 1, 32 bytes each: byte o is byte
// m = o % 32 of plane 2d + o / 32, which is 8b + 4h + 2k + o / 32 for
// b = d / 4, h = d / 2 % 2 and k = d % 2. It comes from halves(m / 16, h,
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

// Back: register d, loaded, holds planes 2d and 2d + 1 as above. quarters(b,
// u, v), for u and v = 0 and 1, is vpermt2b of registers 4b + 2u and
// 4b + 2u + 1 (planes 8b + 4u to 8b + 4u + 3): byte 16c + n is byte 16v + n
// of plane 8b + 4u + c, for c = 0 to 3.
constexpr table quarterindex(unsigned v)
{
    table r{};
    for (unsigned c = 0; c < 4; ++c) {
        for (unsigned n = 0; n < 16; ++n) {
            r[16 * c + n] = static_cast<std::uint8_t>(32 * c + 16 * v + n);
        }
    }
    return r;
}

// matrices(s, b), for s = 2v + t, is vpermt2b of quarters(b, 0, v) and
// quarters(b, 1, v): lane q holds byte 8s + q of plane 8b + c in byte 7 - c,
// for c = 0 to 7, as the matrix wants them.
constexpr table matrixindex(unsigned t)
{
    table r{};
    for (unsigned q = 0; q < 8; ++q) {
        for (unsigned c = 0; c < 8; ++c) {
            r[8 * q + 7 - c] = static_cast<std::uint8_t>(16 * c + 8 * t + q);
        }
    }
    return r;
}

// Their columns: lane q of bytes(s, b) holds byte b of elements 64s + 8q to
// 64s + 8q + 7 in order. Output register 2s + t, elements 64s + 32t to
// 64s + 32t + 31, is vpermt2b of bytes(s, 0) and bytes(s, 1): byte 2e + b is
// byte 32t + e of bytes(s, b).
constexpr table elementindex(unsigned t)
{
    table r{};
    for (unsigned e = 0; e < 32; ++e) {
        for (unsigned b = 0; b < 2; ++b) {
            r[2 * e + b] = static_cast<std::uint8_t>(64 * b + 32 * t + e);
        }
    }
    return r;
}

inline constexpr table lanesindices[2] = {lanesindex(0), lanesindex(1)};
inline constexpr table columnbytes[2] = {columns(0), columns(1)};
inline constexpr table placeindices[2] = {placeindex(0), placeindex(1)};
inline constexpr table quarterindices[2] = {quarterindex(0), quarterindex(1)};
inline constexpr table matrixindices[2] = {matrixindex(0), matrixindex(1)};
inline constexpr table elementindices[2] = {elementindex(0), elementindex(1)};
// Byte j of every lane reads column j.
inline constexpr table unitcolumns = unitbytes<64>([](int j) { return j; });

// Output register d of the 256 elements at elements: planes 2d and 2d + 1,
// 32 bytes each. Every loop is unrolled, and both are built into their
// callers, so that each vector stays in a register of its own.
template <class ops>
__attribute__((always_inline)) inline void placed(const std::uint8_t *elements,
                                                  typename ops::vec (&out)[8])
{
    using vec = typename ops::vec;
    vec in[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        in[r] = ops::load(elements + 64 * r);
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
    for (unsigned k = 0; k < 2; ++k) {
        const vec index = ops::load(placeindices[k].data());
#pragma GCC unroll 4
        for (unsigned d = k; d < 8; d += 2) {
            const unsigned b = d / 4;
            const unsigned h = d / 2 % 2;
            out[d] = ops::vpermt2b(halves[0][h][b], index, halves[1][h][b]);
        }
    }
}

// The 256 elements whose planes 2d and 2d + 1 are in register d.
template <class ops>
__attribute__((always_inline)) inline void unplaced(const typename ops::vec (&in)[8],
                                                    std::uint8_t *elements)
{
    using vec = typename ops::vec;
    vec quarters[2][2][2];
#pragma GCC unroll 2
    for (int v = 0; v < 2; ++v) {
        const vec index = ops::load(quarterindices[v].data());
#pragma GCC unroll 2
        for (int b = 0; b < 2; ++b) {
#pragma GCC unroll 2
            for (int u = 0; u < 2; ++u) {
                quarters[b][u][v] = ops::vpermt2b(in[4 * b + 2 * u], index, in[4 * b + 2 * u + 1]);
            }
        }
    }
    const vec unit = ops::load(unitcolumns.data());
    vec bytes[4][2];
#pragma GCC unroll 2
    for (int t = 0; t < 2; ++t) {
        const vec index = ops::load(matrixindices[t].data());
#pragma GCC unroll 2
        for (int v = 0; v < 2; ++v) {
#pragma GCC unroll 2
            for (int b = 0; b < 2; ++b) {
                const vec matrix = ops::vpermt2b(quarters[b][0][v], index, quarters[b][1][v]);
                bytes[2 * v + t][b] = ops::template gf2p8affineqb<0>(unit, matrix);
            }
        }
    }
#pragma GCC unroll 2
    for (int t = 0; t < 2; ++t) {
        const vec index = ops::load(elementindices[t].data());
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
            ops::store(elements + 64 * (2 * s + t), ops::vpermt2b(bytes[s][0], index, bytes[s][1]));
        }
    }
}

// 512 elements, as two of 256 whose plane rows are each's half of a 64-byte
// row: both are placed before either is stored, and each row's two halves
// are stored one after the other, so that a line is whole as soon as it is
// written; the way back reads each row's halves one after the other.
template <class ops>
void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
             std::uint8_t *planes1, std::size_t stride1)
{
    typename ops::vec first[8];
    typename ops::vec second[8];
    placed<ops>(elements, first);
    placed<ops>(elements + 512, second);
#pragma GCC unroll 8
    for (unsigned d = 0; d < 8; ++d) {
        const std::size_t stride = d < 4 ? stride0 : stride1;
        std::uint8_t *row = (d < 4 ? planes0 : planes1) + (2 * d % 8) * stride;
        ops::storeu2x256(row + stride, row, first[d]);
        ops::storeu2x256(row + stride + 32, row + 32, second[d]);
    }
}

template <class ops>
void inverse(const std::uint8_t *planes0, std::size_t stride0, const std::uint8_t *planes1,
             std::size_t stride1, std::uint8_t *elements)
{
    typename ops::vec first[8];
    typename ops::vec second[8];
#pragma GCC unroll 8
    for (unsigned d = 0; d < 8; ++d) {
        const std::size_t stride = d < 4 ? stride0 : stride1;
        const std::uint8_t *row = (d < 4 ? planes0 : planes1) + (2 * d % 8) * stride;
        first[d] = ops::loadu2x256(row + stride, row);
        second[d] = ops::loadu2x256(row + stride + 32, row + 32);
    }
    unplaced<ops>(first, elements);
    unplaced<ops>(second, elements + 512);
}

} // namespace zmm

// The form for AVX2. ops provides the vector type vec, of 32 bytes, and:
// load(p), store(p, v), loadu2x128(high, low), storeu2x128(high, low, v),
// vpshufb(a, control), gf2p8affineqb<imm>(x, a), and ziplo and ziphi
// (vpunpcklbw, vpunpckhbw), each as x86portable.h defines it.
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

// Back: byte b of element j, in byte 8b + j of its lane, to byte 2j + b.
constexpr table mergebytes()
{
    table r{};
    for (unsigned lane = 0; lane < 32; lane += 16) {
        for (unsigned b = 0; b < 2; ++b) {
            for (unsigned j = 0; j < 8; ++j) {
                r[lane + 2 * j + b] = static_cast<std::uint8_t>(8 * b + j);
            }
        }
    }
    return r;
}

inline constexpr table split = splitbytes();
inline constexpr table merge = mergebytes();
// Byte c of each 64-bit lane reads column c.
inline constexpr table columnbytes = unitbytes<32>([](int c) { return c; });

// Register g holds elements 8g to 8g + 7 in its lower 16-byte lane and
// elements 128 + 8g to 128 + 8g + 7 in its upper one, as the network loads
// them. After the split and the columns, byte 8b + c of lane l is byte
// m = 16l + g of plane 8b + c: four rounds of interleaves swap the register
// number with the byte's place in its lane, and register 8b + c then holds
// plane 8b + c, byte m at 16l + g = m. Every loop is unrolled, as the
// network's are.
template <class ops>
void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
             std::uint8_t *planes1, std::size_t stride1)
{
    using vec = typename ops::vec;
    const vec control = ops::load(split.data());
    const vec column = ops::load(columnbytes.data());
    vec x[16];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        const vec bytes = ops::loadu2x128(elements + 256 + 16 * g, elements + 16 * g);
        x[g] = ops::template gf2p8affineqb<0>(column, ops::vpshufb(bytes, control));
    }
    network::bytetranspose<ops>(x);
#pragma GCC unroll 16
    for (unsigned p = 0; p < 16; ++p) {
        ops::store(p < 8 ? planes0 + p * stride0 : planes1 + (p - 8) * stride1, x[p]);
    }
}

// Back: plane 8b + c loaded into register 8b + 7 - c, so that after the
// interleaves byte 7 - c of the 64-bit lane b holds it, as the matrix wants
// it; the columns are then byte b of eight elements in order, and the merge
// puts each element's two bytes together.
template <class ops>
void inverse(const std::uint8_t *planes0, std::size_t stride0, const std::uint8_t *planes1,
             std::size_t stride1, std::uint8_t *elements)
{
    using vec = typename ops::vec;
    vec x[16];
#pragma GCC unroll 16
    for (unsigned p = 0; p < 16; ++p) {
        x[p / 8 * 8 + 7 - p % 8] =
            ops::load(p < 8 ? planes0 + p * stride0 : planes1 + (p - 8) * stride1);
    }
    network::bytetranspose<ops>(x);
    const vec control = ops::load(merge.data());
    const vec column = ops::load(columnbytes.data());
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        const vec bytes = ops::vpshufb(ops::template gf2p8affineqb<0>(column, x[g]), control);
        ops::storeu2x128(elements + 256 + 16 * g, elements + 16 * g, bytes);
    }
}

} // namespace ymm

} // namespace bitplanes::gfni
