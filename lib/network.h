// The transpose network, written once for any vector of whole 16-byte lanes,
// both ways, as a form that blocks.h runs.
//
// The rounds of interleaves: interleaving row i with row i + n / 2 of n rows
// of 16-byte lanes rotates the bits of a byte's address (its row, then its
// place in the lane) left by one. Loaded from elements of w bytes, 16 to a
// row, the address of byte b of element 8g + i is g, i, b, from the top;
// four rounds over 8w rows make it i, b, g: row iw + b holds byte b of
// elements 8g + i at place g, and the 8x8 bit transpose of rows b, w + b,
// ..., 7w + b makes row c of them bit c of those elements, bit i of byte g:
// 16 bytes of plane 8b + c. Byte b of the elements alone, 16 of them to a
// register, is the same on 8 rows (w = 1). Back, the bit transpose and three
// rounds (the address is 7 bits; seven are none) put the elements' bytes in
// order, and the bytes of each element are put together by log2(w) rounds,
// row i with row i + w / 2 of w rows, one of each byte.
//
// A pass is the 128 elements of each lane. ops provides the vector type vec,
// lanes (1 or 2), and: load(p) and store(p, v) of a whole vector,
// loadlanes(p, pitch), lane j from p + j * pitch; storent(p, v), past the
// caches where streams is true, and fence(); ziplo and ziphi, interleaving
// the bytes of the low or high halves of two vectors in each lane, and
// unziplo and unziphi, the even or odd bytes of two vectors in each lane;
// shr<d> and shl<d> of bytes (wider lanes will do: see swapbits), andv,
// xorv, splat(x); with two lanes, vperm2i128<imm>(a, b); and may provide
// swapbits<d>(a, b) of its own. Every function here takes its ops as a
// template argument, and ops lives in the unnamed namespace of the file
// built for its instructions, so that no copy of one is ever linked in place
// of another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Everything below is built into its callers, every loop unrolled, so that
// each row stays in a register of its own.
#define BITPLANES_INLINE __attribute__((always_inline)) inline

namespace bitplanes::network {

// Swaps the bits of rows a and b that an 8x8 bit transpose exchanges at
// distance d: those of a at positions with bit d set, with those of b at
// positions d lower. Where bytes are shifted as wider lanes, the bits that
// cross from the neighbouring byte land outside the mask, or are shifted out
// of it again.
template <class ops, int d>
BITPLANES_INLINE void swapbits(typename ops::vec &a, typename ops::vec &b)
{
    if constexpr (requires { ops::template swapbits<d>(a, b); }) {
        ops::template swapbits<d>(a, b);
    } else {
        const typename ops::vec low = ops::splat(d == 1 ? 0x55 : d == 2 ? 0x33 : 0x0f);
        const typename ops::vec t = ops::andv(ops::xorv(ops::template shr<d>(a), b), low);
        b = ops::xorv(b, t);
        a = ops::xorv(a, ops::template shl<d>(t));
    }
}

// The 8x8 bit transpose in every byte of 8 rows: bit k of row i goes to bit
// i of row k. Its own inverse.
template <class ops>
BITPLANES_INLINE void bittranspose(typename ops::vec (&x)[8])
{
#pragma GCC unroll 4
    for (int i = 0; i < 8; i += 2) {
        swapbits<ops, 1>(x[i], x[i + 1]);
    }
#pragma GCC unroll 4
    for (int i : {0, 1, 4, 5}) {
        swapbits<ops, 2>(x[i], x[i + 2]);
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        swapbits<ops, 4>(x[i], x[i + 4]);
    }
}

// One round of interleaves over n rows: row i with row i + n / 2.
template <class ops, std::size_t n>
BITPLANES_INLINE void interleave(typename ops::vec (&x)[n])
{
    typename ops::vec y[n];
#pragma GCC unroll 32
    for (std::size_t i = 0; i < n / 2; ++i) {
        y[2 * i] = ops::ziplo(x[i], x[i + n / 2]);
        y[2 * i + 1] = ops::ziphi(x[i], x[i + n / 2]);
    }
#pragma GCC unroll 64
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = y[i];
    }
}

template <class ops, std::size_t n>
BITPLANES_INLINE void interleave(typename ops::vec (&x)[n], int rounds)
{
#pragma GCC unroll 4
    for (int round = 0; round < rounds; ++round) {
        interleave<ops, n>(x);
    }
}

// With two lanes, lane l of rows 2t and 2t + 1 together, as row t + l * n / 2:
// a row's lanes hold bytes that follow one another in memory.
template <class ops, std::size_t n>
BITPLANES_INLINE void pairlanes(typename ops::vec (&x)[n])
{
    if constexpr (ops::lanes == 2) {
        typename ops::vec y[n];
#pragma GCC unroll 8
        for (std::size_t t = 0; t < n / 2; ++t) {
            y[t] = ops::template vperm2i128<0x20>(x[2 * t], x[2 * t + 1]);
            y[t + n / 2] = ops::template vperm2i128<0x31>(x[2 * t], x[2 * t + 1]);
        }
#pragma GCC unroll 8
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = y[i];
        }
    }
}

template <class ops, bool streaming>
BITPLANES_INLINE void put(std::uint8_t *p, typename ops::vec v)
{
    if constexpr (streaming) {
        ops::storent(p, v);
    } else {
        ops::store(p, v);
    }
}

// Byte b of the 16 elements of width bytes at p in each lane, lane j's 128
// elements on: each round keeps the even or the odd bytes, as the next bit
// of b says, of twice as many elements.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE typename ops::vec bytesof(const std::uint8_t *p)
{
    typename ops::vec x[width];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < width; ++k) {
        x[k] = ops::loadlanes(p + 16 * k, 128 * width);
    }
#pragma GCC unroll 3
    for (std::size_t n = width, bit = 0; n > 1; n /= 2, ++bit) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < n / 2; ++i) {
            x[i] = ((b >> bit) & 1U) != 0 ? ops::unziphi(x[2 * i], x[2 * i + 1])
                                          : ops::unziplo(x[2 * i], x[2 * i + 1]);
        }
    }
    return x[0];
}

// The 8 rows of bit transposes after the rounds, in order, into 16 bytes of
// each lane of plane rows rows + c * stride.
template <class ops>
BITPLANES_INLINE void storeplanes(typename ops::vec (&x)[8], std::uint8_t *rows, std::size_t stride)
{
    bittranspose<ops>(x);
    // One row after another, a stride on: a store that moves its address on
    // by a register where the processor has one (ARM's).
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        ops::store(rows, x[c]);
        rows += stride;
    }
}

// A pass of byte b of elements of width bytes into its 8 plane rows.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE void forwardbyte(const std::uint8_t *elements, std::uint8_t *rows,
                                  std::size_t stride)
{
    typename ops::vec x[8];
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        x[m] = bytesof<ops, width, b>(elements + 16 * width * m);
    }
    interleave<ops, 8>(x, 4);
    storeplanes<ops>(x, rows, stride);
}

// A pass of every byte of elements of width bytes at once, plane p's rows at
// rows + p * stride.
template <class ops, std::size_t width>
BITPLANES_INLINE void forwardpass(const std::uint8_t *elements, std::uint8_t *rows,
                                  std::size_t stride)
{
    typename ops::vec x[8 * width];
#pragma GCC unroll 64
    for (std::size_t r = 0; r < 8 * width; ++r) {
        x[r] = ops::loadlanes(elements + 16 * r, 128 * width);
    }
    interleave<ops, 8 * width>(x, 4);
#pragma GCC unroll 8
    for (std::size_t b = 0; b < width; ++b) {
        typename ops::vec y[8];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < 8; ++i) {
            y[i] = x[i * width + b];
        }
        storeplanes<ops>(y, rows + 8 * b * stride, stride);
    }
}

// Back: a pass of 8 plane rows into byte b of its elements, in order, 16
// of them to a row and lane; with two lanes, rows of 32 elements in order,
// those of the second lane from row 4.
template <class ops>
BITPLANES_INLINE void backwardpass(const std::uint8_t *rows, std::size_t stride,
                                   typename ops::vec (&x)[8])
{
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        x[c] = ops::load(rows);
        rows += stride;
    }
    bittranspose<ops>(x);
    interleave<ops, 8>(x, 3);
    pairlanes<ops, 8>(x);
}

// The bytes of 16 * lanes elements of width bytes, one row of each byte,
// put together in order.
template <class ops, std::size_t width>
BITPLANES_INLINE void mergerows(typename ops::vec (&x)[width])
{
    interleave<ops, width>(x, width == 2 ? 1 : width == 4 ? 2 : 3);
    pairlanes<ops, width>(x);
}

inline constexpr std::size_t block = 512;

// The form as blocks.h runs it.
template <class ops>
struct form {
    using vec = typename ops::vec;
    static constexpr std::size_t passes = block / (128 * ops::lanes);
    static constexpr std::size_t rowbytes = 16 * ops::lanes;

    // Every pass of byte b.
    template <std::size_t width, std::size_t b>
    static BITPLANES_INLINE void forwardpasses(const std::uint8_t *elements, std::uint8_t *rows,
                                              std::size_t stride)
    {
#pragma GCC unroll 4
        for (std::size_t q = 0; q < passes; ++q) {
            forwardbyte<ops, width, b>(elements + 128 * ops::lanes * width * q,
                                       rows + rowbytes * q, stride);
        }
    }

    template <std::size_t width, std::size_t b = 0>
    static void forwardany(const std::uint8_t *elements, std::size_t byte, std::uint8_t *rows,
                           std::size_t stride)
    {
        if constexpr (b + 1 < width) {
            if (byte != b) {
                forwardany<width, b + 1>(elements, byte, rows, stride);
                return;
            }
        }
        forwardpasses<width, b>(elements, rows, stride);
    }

    // Past the caches, the rows are made whole on the stack first, so that
    // each line is written at once.
    template <std::size_t width, bool streaming>
    static void forward(const std::uint8_t *elements, std::size_t b, std::uint8_t *rows,
                        std::size_t stride)
    {
        if constexpr (streaming && ops::streams) {
            alignas(64) std::uint8_t staged[8 * 64];
            forwardany<width>(elements, b, staged, 64);
            for (std::size_t c = 0; c < 8; ++c) {
#pragma GCC unroll 4
                for (std::size_t k = 0; k < 64; k += sizeof(vec)) {
                    ops::storent(rows + c * stride + k, ops::load(staged + 64 * c + k));
                }
            }
        } else {
            forwardany<width>(elements, b, rows, stride);
        }
    }

    // Every byte at once where the rounds of one pass fit ops::wholewidth.
    template <std::size_t width, bool streaming>
    static void forwardblock(const std::uint8_t *elements, std::uint8_t *rows, std::size_t stride)
    {
        if constexpr (!(streaming && ops::streams) && width <= ops::wholewidth) {
            for (std::size_t q = 0; q < passes; ++q) {
                forwardpass<ops, width>(elements + 128 * ops::lanes * width * q,
                                        rows + rowbytes * q, stride);
            }
        } else {
            for (std::size_t b = 0; b < width; ++b) {
                forward<width, streaming>(elements, b, rows + 8 * b * stride, stride);
            }
        }
    }

    // The runs of a pass, 16 * lanes elements to a row, each at its run's
    // place.
    template <bool streaming>
    static BITPLANES_INLINE void putruns(vec (&x)[8], std::size_t first, std::uint8_t *stream,
                                         std::size_t pitch)
    {
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t e = first + rowbytes * k;
            put<ops, streaming>(stream + e / 64 * pitch + e % 64, x[k]);
        }
    }

    // Each run in the elements' order, whatever the width.
    template <std::size_t width, bool streaming>
    static void backward(const std::uint8_t *rows, std::size_t stride, std::uint8_t *stream,
                         std::size_t pitch)
    {
        for (std::size_t q = 0; q < passes; ++q) {
            vec x[8];
            backwardpass<ops>(rows + rowbytes * q, stride, x);
            putruns<streaming>(x, 128 * ops::lanes * q, stream, pitch);
        }
    }

    // From streams other than the chunk, a row of each byte at a time.
    template <std::size_t width, bool streaming>
    static BITPLANES_INLINE void mergefrom(const std::uint8_t *streams, std::size_t pitch,
                                           std::uint8_t *chunk)
    {
#pragma GCC unroll 4
        for (std::size_t q = 0; q < 64 / rowbytes; ++q) {
            vec x[width];
#pragma GCC unroll 8
            for (std::size_t b = 0; b < width; ++b) {
                x[b] = ops::load(streams + b * pitch + rowbytes * q);
            }
            mergerows<ops, width>(x);
#pragma GCC unroll 8
            for (std::size_t k = 0; k < width; ++k) {
                put<ops, streaming>(chunk + rowbytes * (width * q + k), x[k]);
            }
        }
    }

    // In place, the streams are copied aside first.
    template <std::size_t width, bool streaming>
    static void merge(const std::uint8_t *streams, std::size_t pitch, std::uint8_t *chunk)
    {
        if (streams == chunk) {
            alignas(64) std::uint8_t aside[64 * width];
#pragma GCC unroll 8
            for (std::size_t b = 0; b < width; ++b) {
#pragma GCC unroll 4
                for (std::size_t k = 0; k < 64; k += sizeof(vec)) {
                    ops::store(aside + 64 * b + k, ops::load(streams + b * pitch + k));
                }
            }
            mergefrom<width, streaming>(aside, 64, chunk);
        } else {
            mergefrom<width, streaming>(streams, pitch, chunk);
        }
    }

    static void fence() { ops::fence(); }

    // The kernels the benchmarks and the cycle checks name: count elements
    // of width bytes into their planes, count / 8 bytes of each, plane p at
    // planes + p * stride, and back, as the method runs them.
    template <std::size_t width, std::size_t count>
    static BITPLANES_INLINE void transposekernel(const std::uint8_t *elements,
                                                 std::uint8_t *planes, std::size_t stride)
    {
#pragma GCC unroll 4
        for (std::size_t q = 0; q < count / (128 * ops::lanes); ++q) {
            forwardpass<ops, width>(elements + 128 * ops::lanes * width * q, planes + rowbytes * q,
                                    stride);
        }
    }
    template <std::size_t width, std::size_t count>
    static BITPLANES_INLINE void untransposekernel(const std::uint8_t *planes, std::size_t stride,
                                                   std::uint8_t *elements)
    {
        alignas(64) std::uint8_t streams[count * width];
#pragma GCC unroll 8
        for (std::size_t b = 0; b < width; ++b) {
#pragma GCC unroll 4
            for (std::size_t q = 0; q < count / (128 * ops::lanes); ++q) {
                vec x[8];
                backwardpass<ops>(planes + 8 * b * stride + rowbytes * q, stride, x);
                putruns<false>(x, 128 * ops::lanes * q, streams + count * b, 64);
            }
        }
#pragma GCC unroll 4
        for (std::size_t m = 0; m < count / 64; ++m) {
            mergefrom<width, false>(streams + 64 * m, count, elements + 64 * width * m);
        }
    }
};

} // namespace bitplanes::network

#undef BITPLANES_INLINE
