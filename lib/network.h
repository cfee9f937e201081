// The transpose network, written once for any vector of whole 16-byte lanes,
// both ways, as a form that blocks.h runs.
//
// The rounds of interleaves: interleaving row i with row i + n / 2 of n rows
// of 16-byte lanes rotates the bits of a byte's address (its row, then its
// place in the lane) left by one. Loaded from elements of w bytes, 16 / w to
// a lane, the address of byte b of element 8g + i is g, i, b, from the top;
// as many rounds as g has bits make it i, b, g. For 128 elements a lane
// that is four rounds over 8w rows: row iw + b holds byte b of elements
// 8g + i at place g, and the 8x8 bit transpose of rows b, w + b, ...,
// 7w + b makes row c of them bit c of those elements, bit i of byte g: 16
// bytes of plane 8b + c. For 128 / s elements a lane (s = 2 or 4, dividing
// w), three or two rounds over 8w / s rows leave the low bits of b in the
// place: row i(w / s) + h holds bytes sh to sh + s - 1, in units of 16 / s
// bytes, fewer rounds for smaller stores. Byte b of the elements alone, 16
// of them to a register, is the same on 8 rows (w = 1). Back, the bit
// transpose and three rounds (the address is 7 bits; seven are none) put
// the elements' bytes in order, and the bytes of each element are put
// together by log2(w) rounds, row i with row i + w / 2 of w rows, one of
// each byte.
//
// A pass is the elements of each lane. ops provides the vector type vec,
// lanes (1 or 2), and: load(p) and store(p, v) of a whole vector,
// loadlanes(p, pitch), lane j from p + j * pitch, and storeunit<s, u>(p,
// v), unit u of each lane (its 16 / s bytes, those of the lanes one after
// the other) at p; storent(p, v), past the caches where
// streams is true, and fence(); ziplo and ziphi, interleaving the bytes of
// the low or high halves of two vectors in each lane, and unziplo and
// unziphi, the even or odd bytes of two vectors in each lane; shr<d> and
// shl<d> of bytes (wider lanes will do: see swapbits), andv, xorv,
// splat(x); with two lanes, vperm2i128<imm>(a, b); split<w>, the s of
// elements of w bytes; and may provide swapbits<d>(a, b) of its own, and
// storemerged<w, streaming>(p, x), the w rows of a merge, one of each byte,
// stored put together. Every function here takes its ops as a template
// argument, and ops lives in the unnamed namespace of the file built for
// its instructions, so that no copy of one is ever linked in place of
// another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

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
BITPLANES_INLINE void zipround(typename ops::vec (&x)[n])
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

template <class ops, std::size_t n, std::size_t rounds>
BITPLANES_INLINE void interleave(typename ops::vec (&x)[n])
{
    if constexpr (rounds > 0) {
        zipround<ops, n>(x);
        interleave<ops, n, rounds - 1>(x);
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

// Of n rows of elements, the even or the odd bytes, as bit `bit` of b says,
// of each two rows in one, down to one row.
template <class ops, std::size_t n, std::size_t bit, std::size_t b>
BITPLANES_INLINE void unziprounds(typename ops::vec *x)
{
    if constexpr (n > 1) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < n / 2; ++i) {
            x[i] = ((b >> bit) & 1U) != 0 ? ops::unziphi(x[2 * i], x[2 * i + 1])
                                          : ops::unziplo(x[2 * i], x[2 * i + 1]);
        }
        unziprounds<ops, n / 2, bit + 1, b>(x);
    }
}

// Byte b of the 16 elements of width bytes at p in each lane, lane j's 128
// elements on.
template <class ops, std::size_t width, std::size_t b>
BITPLANES_INLINE typename ops::vec bytesof(const std::uint8_t *p)
{
    typename ops::vec x[width];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < width; ++k) {
        x[k] = ops::loadlanes(p + 16 * k, 128 * width);
    }
    unziprounds<ops, width, 0, b>(x);
    return x[0];
}

// Unit u of each lane of 8 bit-transposed rows, 16 / s bytes, into plane
// rows row, row + stride, ..., then the units after it, leaving row at the
// next. One row after
// another, a stride on: a store that moves its address on by a register
// where the processor has one (ARM's), and no multiple of the stride to
// work out.
template <class ops, std::size_t s, std::size_t u>
BITPLANES_INLINE void storeunits(const typename ops::vec (&x)[8], std::uint8_t *&row,
                                 std::size_t stride)
{
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        if constexpr (s == 1) {
            ops::store(row, x[c]);
        } else {
            ops::template storeunit<s, u>(row, x[c]);
        }
        row += stride;
    }
    if constexpr (u + 1 < s) {
        storeunits<ops, s, u + 1>(x, row, stride);
    }
}

// The 8 rows of one byte after the rounds into 16 bytes of each lane of its
// plane rows, rows + c * stride.
template <class ops>
BITPLANES_INLINE void storeplanes(typename ops::vec (&x)[8], std::uint8_t *rows, std::size_t stride)
{
    bittranspose<ops>(x);
    storeunits<ops, 1, 0>(x, rows, stride);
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
    interleave<ops, 8, 4>(x);
    storeplanes<ops>(x, rows, stride);
}

// A pass of every byte of 128 / s elements of width bytes at once, plane
// p's rows at rows + p * stride.
template <class ops, std::size_t width, std::size_t s>
BITPLANES_INLINE void forwardpass(const std::uint8_t *elements, std::uint8_t *rows,
                                  std::size_t stride)
{
    constexpr std::size_t n = 8 * width / s;
    constexpr std::size_t h = width / s;
    typename ops::vec x[n];
#pragma GCC unroll 64
    for (std::size_t r = 0; r < n; ++r) {
        x[r] = ops::loadlanes(elements + 16 * r, 128 / s * width);
    }
    interleave<ops, n, s == 1 ? 4 : s == 2 ? 3 : 2>(x);
    // Planes in order: bytes sk to sk + s - 1, unit by unit.
    std::uint8_t *row = rows;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < h; ++k) {
        typename ops::vec y[8];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < 8; ++i) {
            y[i] = x[i * h + k];
        }
        bittranspose<ops>(y);
        storeunits<ops, s, 0>(y, row, stride);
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
    interleave<ops, 8, 3>(x);
    pairlanes<ops, 8>(x);
}

// The bytes of 16 * lanes elements of width bytes, one row of each byte,
// put together in order.
template <class ops, std::size_t width>
BITPLANES_INLINE void mergerows(typename ops::vec (&x)[width])
{
    interleave<ops, width, width == 2 ? 1 : width == 4 ? 2 : 3>(x);
    pairlanes<ops, width>(x);
}

inline constexpr std::size_t block = 512;

// A pass of one byte of the elements into its plane rows, as a form runs
// it: the network's own, or another of the same shape (gfniymm.h's).
struct networkbyte {
    template <class ops, std::size_t width, std::size_t b>
    static BITPLANES_INLINE void forward(const std::uint8_t *elements, std::uint8_t *rows,
                                         std::size_t stride)
    {
        forwardbyte<ops, width, b>(elements, rows, stride);
    }
};

// The form as blocks.h runs it. Each of its calls is out of line, in a
// frame of its own, so that the frames of the calls a caller makes do not
// add up in its own, and each call's registers are its own.
template <class ops, class pass = networkbyte>
struct form {
    using vec = typename ops::vec;
    static constexpr std::size_t passes() { return block / (128 * ops::lanes); }
    static constexpr std::size_t rowbytes() { return 16 * ops::lanes; }

    // Every pass of byte b.
    template <std::size_t width, std::size_t b>
    static BITPLANES_INLINE void bytepasses(const std::uint8_t *elements, std::uint8_t *rows,
                                            std::size_t stride)
    {
        for (std::size_t q = 0; q < passes(); ++q) {
            pass::template forward<ops, width, b>(elements + 128 * ops::lanes * width * q,
                                                  rows + rowbytes() * q, stride);
        }
    }

    template <std::size_t width, std::size_t b = 0>
    __attribute__((noinline)) static void forwardany(const std::uint8_t *elements, std::size_t byte,
                                                     std::uint8_t *rows, std::size_t stride)
    {
        if constexpr (b + 1 < width) {
            if (byte != b) {
                forwardany<width, b + 1>(elements, byte, rows, stride);
                return;
            }
        }
        bytepasses<width, b>(elements, rows, stride);
    }

    // Past the caches, the rows are made whole on the stack first, so that
    // each line is written at once.
    template <std::size_t width, bool streaming>
    __attribute__((noinline)) static void forward(const std::uint8_t *elements, std::size_t b,
                                                  std::uint8_t *rows, std::size_t stride)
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

    // Every byte at once, in passes of 128 / s elements a lane.
    template <std::size_t width, std::size_t count>
    static BITPLANES_INLINE void forwardpasses(const std::uint8_t *elements, std::uint8_t *planes,
                                               std::size_t stride)
    {
        constexpr std::size_t s = ops::template split<width>;
#pragma GCC unroll 8
        for (std::size_t q = 0; q < count * s / (128 * ops::lanes); ++q) {
            forwardpass<ops, width, s>(elements + 128 / s * ops::lanes * width * q,
                                       planes + rowbytes() / s * q, stride);
        }
    }

    template <std::size_t width, bool streaming>
    __attribute__((noinline)) static void forwardblock(const std::uint8_t *elements,
                                                       std::uint8_t *rows, std::size_t stride)
    {
        if constexpr (!(streaming && ops::streams)) {
            forwardpasses<width, block>(elements, rows, stride);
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
            const std::size_t e = first + rowbytes() * k;
            put<ops, streaming>(stream + e / 64 * pitch + e % 64, x[k]);
        }
    }

    // Each run in the elements' order, whatever the width.
    template <std::size_t width, bool streaming>
    __attribute__((noinline)) static void backward(const std::uint8_t *rows, std::size_t stride,
                                                   std::uint8_t *stream, std::size_t pitch)
    {
        for (std::size_t q = 0; q < passes(); ++q) {
            vec x[8];
            backwardpass<ops>(rows + rowbytes() * q, stride, x);
            putruns<streaming>(x, 128 * ops::lanes * q, stream, pitch);
        }
    }

    // From streams other than the chunk, a row of each byte at a time.
    template <std::size_t width, bool streaming>
    static BITPLANES_INLINE void mergefrom(const std::uint8_t *streams, std::size_t pitch,
                                           std::uint8_t *chunk)
    {
        constexpr std::size_t groups = 64 / rowbytes();
#pragma GCC unroll 4
        for (std::size_t q = 0; q < groups; ++q) {
            vec x[width];
#pragma GCC unroll 8
            for (std::size_t b = 0; b < width; ++b) {
                x[b] = ops::load(streams + b * pitch + rowbytes() * q);
            }
            if constexpr (requires { ops::template storemerged<width, streaming>(chunk, x); }) {
                ops::template storemerged<width, streaming>(chunk + rowbytes() * width * q, x);
            } else {
                mergerows<ops, width>(x);
#pragma GCC unroll 8
                for (std::size_t k = 0; k < width; ++k) {
                    put<ops, streaming>(chunk + rowbytes() * (width * q + k), x[k]);
                }
            }
        }
    }

    // In place, the streams are copied aside first.
    template <std::size_t width, bool streaming>
    __attribute__((noinline)) static void merge(const std::uint8_t *streams, std::size_t pitch,
                                                std::uint8_t *chunk)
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

    static void fence()
    {
        ops::fence();
    }

    // The kernels the benchmarks and the cycle checks name: count elements
    // of width bytes into their planes, count / 8 bytes of each, plane p at
    // planes + p * stride, and back, as the method runs them.
    template <std::size_t width, std::size_t count>
    static BITPLANES_INLINE void transposekernel(const std::uint8_t *elements, std::uint8_t *planes,
                                                 std::size_t stride)
    {
        forwardpasses<width, count>(elements, planes, stride);
    }
    template <std::size_t width, std::size_t count>
    static BITPLANES_INLINE void untransposekernel(const std::uint8_t *planes, std::size_t stride,
                                                   std::uint8_t *elements)
    {
        alignas(64) std::uint8_t streams[count * width];
        constexpr std::size_t n = count / (128 * ops::lanes);
        // Written out, not left to the compiler's unrolling, which stops
        // short of some of these; a pass at a time, as the method's calls
        // run them, rather than passes mixed until their rows no longer fit
        // the registers, and the runs read back from the stack as the
        // method's are, not kept in registers.
        [&]<std::size_t... k>(std::index_sequence<k...>)
        {
            (
                [&] {
                    vec x[8];
                    backwardpass<ops>(planes + 8 * (k / n) * stride + rowbytes() * (k % n), stride,
                                      x);
                    putruns<false>(x, 128 * ops::lanes * (k % n), streams + count * (k / n), 64);
                    asm volatile("" : : "r"(streams) : "memory");
                }(),
                ...);
        }
        (std::make_index_sequence<width * n>{});
        [&]<std::size_t... m>(std::index_sequence<m...>)
        {
            (mergefrom<width, false>(streams + 64 * m, count, elements + 64 * width * m), ...);
        }
        (std::make_index_sequence<count / 64>{});
    }
};

} // namespace bitplanes::network

#undef BITPLANES_INLINE
