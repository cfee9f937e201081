// GFNI on AVX2: the form on 32-byte registers, whose shuffles stay in
// their 16-byte lanes (gfni.h says how the affine instruction transposes).
#pragma once

#include "gfni.h"
#include "network.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace bitplanes::gfni {

// The form for AVX2, on passes of 256 elements, 128 in each 16-byte lane,
// and otherwise as the network's (network.h), whose merge and byte-at-a-time
// calls it keeps, running them on its own pass of a byte (gfnibyte). ops
// provides what the network's ops do but the bit shifts, and: vpshufb(a,
// control), gf2p8affineqb<imm>(x, a), and vpunpcklwd, vpunpckhwd,
// vpunpckldq, vpunpckhdq, vpunpcklqdq and vpunpckhqdq, each as x86portable.h
// defines it.
//
// Register m holds elements 16m to 16m + 15 of each lane, group 2m + h of
// them (elements 8(2m + h) to 8(2m + h) + 7) in qword h, element 8g + i of
// group g in byte 7 - i, as the matrix wants them: vpshufb puts byte b of
// each element of a load together, reversed, and for wider elements the
// interleaves of 2-, 4- and 8-byte units put those of 8 elements in a qword.
// The affine instruction makes each qword its group's byte of the 8 planes,
// plane c in byte c, and four rounds of interleaves make register c plane c,
// group 2m + h at byte 2m + h of its lane. Back, plane c is loaded into
// register 7 - c, and three rounds put group 2m + h's plane bytes in
// reverse order in qword h of register m, which the affine instruction
// turns into byte b of its elements, in order.
namespace ymm {

using table = std::array<std::uint8_t, 32>;

// The bytes of the elements of width bytes in each 16-byte lane gathered
// into units of 16 / width bytes, byte b's unit at b, each unit's elements
// in reverse order; for width 1, each qword's.
constexpr table splitbytes(std::size_t width)
{
    table r{};
    const std::size_t n = 16 / width;
    for (std::size_t lane = 0; lane < 32; lane += 16) {
        for (std::size_t e = 0; e < n; ++e) {
            for (std::size_t b = 0; b < width; ++b) {
                const std::size_t at = width == 1 ? e / 8 * 8 + 7 - e % 8 : b * n + n - 1 - e;
                r[lane + at] = static_cast<std::uint8_t>(width * e + b);
            }
        }
    }
    return r;
}

inline constexpr table split1 = splitbytes(1);
inline constexpr table split2 = splitbytes(2);
inline constexpr table split4 = splitbytes(4);
inline constexpr table split8 = splitbytes(8);
// Byte c of each 64-bit lane reads column c.
inline constexpr table columnbytes = unitbytes<32>([](int c) { return c; });

template <std::size_t width>
constexpr const table &splits()
{
    if constexpr (width == 1) {
        return split1;
    } else if constexpr (width == 2) {
        return split2;
    } else if constexpr (width == 4) {
        return split4;
    } else {
        return split8;
    }
}

#define BITPLANES_INLINE __attribute__((always_inline)) inline

// Units of a bytes of two registers interleaved, the low or the high ones.
template <class ops, std::size_t a, bool high>
BITPLANES_INLINE typename ops::vec units(typename ops::vec x, typename ops::vec y)
{
    if constexpr (a == 2) {
        return high ? ops::vpunpckhwd(x, y) : ops::vpunpcklwd(x, y);
    } else if constexpr (a == 4) {
        return high ? ops::vpunpckhdq(x, y) : ops::vpunpckldq(x, y);
    } else {
        return high ? ops::vpunpckhqdq(x, y) : ops::vpunpcklqdq(x, y);
    }
}

// Bytes b and b + 1 (b even; b alone for width 1) of the 16 elements of
// width bytes at p in each lane (lane 1's 128 elements on) as the matrix
// wants them: the units of each load, then those of two loads together, the
// later elements' first (they go to the lower bytes), as the bits of b from
// the top say, up to a qword; the two qwords of the lane in order, low for
// byte b and high for b + 1.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE void gathered(const std::uint8_t *p, typename ops::vec (&out)[2])
{
    using vec = typename ops::vec;
    const vec control = ops::load(splits<width>().data());
    vec x[width];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < width; ++k) {
        x[k] = ops::vpshufb(ops::loadlanes(p + 16 * k, 128 * width), control);
    }
    if constexpr (width == 8) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            x[k] = units<ops, 2, (b & 4U) != 0>(x[2 * k + 1], x[2 * k]);
        }
    }
    if constexpr (width >= 4) {
#pragma GCC unroll 2
        for (std::size_t k = 0; k < 2; ++k) {
            x[k] = units<ops, 4, (b & 2U) != 0>(x[2 * k + 1], x[2 * k]);
        }
    }
    if constexpr (width >= 2) {
        out[0] = units<ops, 8, false>(x[0], x[1]);
        out[1] = units<ops, 8, true>(x[0], x[1]);
    } else {
        out[0] = x[0];
    }
}

// A pass of byte b of elements of width bytes into its 8 plane rows, 32
// bytes of each at rows + c * stride.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE void forwardbyte(const std::uint8_t *elements, std::uint8_t *rows,
                                  std::size_t stride)
{
    using vec = typename ops::vec;
    const vec column = ops::load(columnbytes.data());
    vec x[8];
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        vec pair[2];
        gathered<ops, width, b & ~std::size_t{1}>(elements + 16 * width * m, pair);
        x[m] = ops::template gf2p8affineqb<0>(column, pair[b % 2]);
    }
    network::interleave<ops, 8, 4>(x);
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        ops::store(rows + c * stride, x[c]);
    }
}

// Bytes b and b + 1 (b even) of the 8 elements of width bytes at p in each
// lane as the matrix wants them, qword 0 and qword 1 of each lane: the units
// of gathered, short of the qwords.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE typename ops::vec groupof(const std::uint8_t *p)
{
    using vec = typename ops::vec;
    const vec control = ops::load(splits<width>().data());
    vec x[width / 2];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < width / 2; ++k) {
        x[k] = ops::vpshufb(ops::loadlanes(p + 16 * k, 128 * width), control);
    }
    if constexpr (width == 8) {
        x[0] = units<ops, 2, (b & 4U) != 0>(x[1], x[0]);
        x[1] = units<ops, 2, (b & 4U) != 0>(x[3], x[2]);
    }
    if constexpr (width >= 4) {
        x[0] = units<ops, 4, (b & 2U) != 0>(x[1], x[0]);
    }
    return x[0];
}

// A pass of bytes b and b + 1 (b even) of elements of width bytes into
// their 16 plane rows, 32 bytes of each at rows + p * stride: register g
// holds group g of each lane, after the affine instruction its plane bytes
// of byte b in qword 0 and of b + 1 in qword 1, and four rounds of
// interleaves over the 16 make register 8k + c plane 8(b + k) + c, group g
// at byte g of its lane.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE void forwardpair(const std::uint8_t *elements, std::uint8_t *rows,
                                  std::size_t stride)
{
    using vec = typename ops::vec;
    const vec column = ops::load(columnbytes.data());
    vec x[16];
#pragma GCC unroll 16
    for (std::size_t g = 0; g < 16; ++g) {
        x[g] = ops::template gf2p8affineqb<0>(column,
                                              groupof<ops, width, b>(elements + 8 * width * g));
    }
    network::interleave<ops, 16, 4>(x);
#pragma GCC unroll 16
    for (std::size_t p = 0; p < 16; ++p) {
        ops::store(rows + p * stride, x[p]);
    }
}

// A pass of 8 plane rows back into byte b of its elements, as the network's.
template <class ops>
BITPLANES_INLINE void backwardpass(const std::uint8_t *rows, std::size_t stride,
                                   typename ops::vec (&x)[8])
{
    using vec = typename ops::vec;
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        x[7 - c] = ops::load(rows + c * stride);
    }
    network::interleave<ops, 8, 3>(x);
    const vec column = ops::load(columnbytes.data());
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        x[m] = ops::template gf2p8affineqb<0>(column, x[m]);
    }
    network::pairlanes<ops, 8>(x);
}

// This form's pass of one byte, which the network form's passes run in place
// of the network's own.
struct gfnibyte {
    template <class ops, std::size_t width, std::size_t b>
    static BITPLANES_INLINE void forward(const std::uint8_t *elements, std::uint8_t *rows,
                                         std::size_t stride)
    {
        forwardbyte<ops, width, b>(elements, rows, stride);
    }
};

template <class ops>
struct form : network::form<ops, gfnibyte> {
    using base = network::form<ops, gfnibyte>;
    using vec = typename ops::vec;

    // Two bytes at a time, which share their loads and shuffles.
    template <std::size_t width, std::size_t b = 0>
    __attribute__((noinline)) static void forwardpairs(const std::uint8_t *elements,
                                                       std::uint8_t *rows, std::size_t stride)
    {
        // The block's two passes of 256 elements, written out: Clang cannot
        // unroll a loop of them on the portable instructions.
        forwardpair<ops, width, b>(elements, rows + 8 * b * stride, stride);
        forwardpair<ops, width, b>(elements + 256 * width, rows + 8 * b * stride + 32, stride);
        if constexpr (b + 2 < width) {
            forwardpairs<width, b + 2>(elements, rows, stride);
        }
    }

    template <std::size_t width, bool streaming>
    __attribute__((noinline)) static void forwardblock(const std::uint8_t *elements,
                                                       std::uint8_t *rows, std::size_t stride)
    {
        if constexpr (width == 1 || streaming) {
            for (std::size_t b = 0; b < width; ++b) {
                base::template forward<width, streaming>(elements, b, rows + 8 * b * stride,
                                                         stride);
            }
        } else {
            forwardpairs<width>(elements, rows, stride);
        }
    }

    template <std::size_t width, bool streaming>
    __attribute__((noinline)) static void backward(const std::uint8_t *rows, std::size_t stride,
                                                   std::uint8_t *stream, std::size_t pitch)
    {
        for (std::size_t q = 0; q < 2; ++q) {
            vec x[8];
            backwardpass<ops>(rows + 32 * q, stride, x);
            base::template putruns<streaming>(x, 256 * q, stream, pitch);
        }
    }

    // The kernel the benchmarks name: 256 16-bit elements into their 16
    // planes, 32 bytes of each at planes + p * stride.
    static BITPLANES_INLINE void transposekernel(const std::uint8_t *elements, std::uint8_t *planes,
                                                 std::size_t stride)
    {
        forwardpair<ops, 2, 0>(elements, planes, stride);
    }
};

#undef BITPLANES_INLINE

} // namespace ymm

} // namespace bitplanes::gfni
