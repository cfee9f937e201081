// The transpose network, written once for any vector of whole 16-byte lanes,
// both ways.
//
// ops provides the vector type vec and: load(p) and store(p, v), 8 elements
// (16 bytes) at p in the first 16-byte lane and, where there are more
// lanes, each lane's 256 bytes after the one before; loadrow(p) and
// storerow(p, v), 16 bytes of a plane row per lane, the lanes' one after
// the other; ziplo and ziphi, interleaving the bytes of the
// low or high halves of two vectors within each 16-byte lane; shr<d> and
// shl<d> of bytes (wider lanes will do: see swapbits); andv, xorv;
// splat(x). Every function here takes its ops as a template argument, and
// ops lives in the unnamed namespace of the file built for its
// instructions, so that no copy of one is ever linked in place of another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace bitplanes::network {

// Swaps the bits of rows a and b that an 8x8 bit transpose exchanges at
// distance d: those of a at positions with bit d set, with those of b at
// positions d lower. low masks the positions with bit d clear. Where bytes
// are shifted as wider lanes, the bits that cross from the neighbouring byte
// land outside low, or are shifted out of it again.
template <class ops, int d>
__attribute__((always_inline)) inline void swapbits(typename ops::vec &a, typename ops::vec &b,
                                                    typename ops::vec low)
{
    const typename ops::vec t = ops::andv(ops::xorv(ops::template shr<d>(a), b), low);
    b = ops::xorv(b, t);
    a = ops::xorv(a, ops::template shl<d>(t));
}

// One round of the byte transpose: row i interleaved with row i + 8.
template <class ops>
__attribute__((always_inline)) inline void ziprows(const typename ops::vec (&in)[16],
                                                   typename ops::vec (&out)[16])
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = ops::ziplo(in[i], in[i + 8]);
        out[2 * i + 1] = ops::ziphi(in[i], in[i + 8]);
    }
}

// The 16x16 byte transpose in each 16-byte lane: byte r of row g goes to byte
// g of row r. Interleaving row i with row i + 8 rotates the eight bits of a
// byte's place (row, then column) by one, so four rounds swap row and
// column. Its own inverse.
template <class ops>
__attribute__((always_inline)) inline void bytetranspose(typename ops::vec (&x)[16])
{
    typename ops::vec y[16];
    ziprows<ops>(x, y);
    ziprows<ops>(y, x);
    ziprows<ops>(x, y);
    ziprows<ops>(y, x);
}

// The 8x8 bit transpose in every byte of rows 2i + b, i = 0 to 7: bit k of
// row i goes to bit i of row k. Its own inverse.
template <class ops>
__attribute__((always_inline)) inline void bittranspose(typename ops::vec (&x)[16], unsigned b)
{
    typename ops::vec *row[8];
#pragma GCC unroll 8
    for (unsigned i = 0; i < 8; ++i) {
        row[i] = &x[2 * i + b];
    }
#pragma GCC unroll 4
    for (int i = 0; i < 8; i += 2) {
        swapbits<ops, 1>(*row[i], *row[i + 1], ops::splat(0x55));
    }
#pragma GCC unroll 4
    for (int i : {0, 1, 4, 5}) {
        swapbits<ops, 2>(*row[i], *row[i + 2], ops::splat(0x33));
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        swapbits<ops, 4>(*row[i], *row[i + 4], ops::splat(0x0f));
    }
}

// 128 elements per 16-byte lane (16 rows of 16 bytes) into 16 bytes of each
// of their 16 plane rows, row 8b + k at planesb + k * strideb.
// After the byte transpose, row 2i + b holds byte b of element 8g + i in
// lane g; after the bit transpose of the rows of byte b, row 2k + b holds bit
// k of element 8g + i in bit i of lane g: byte g of plane row 8b + k.
//
// Every loop is unrolled, and every step built into the whole, so that each
// row stays in a register of its own.
template <class ops>
void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
             std::uint8_t *planes1, std::size_t stride1)
{
    typename ops::vec x[16];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        x[g] = ops::load(elements + 16 * g);
    }
    bytetranspose<ops>(x);
#pragma GCC unroll 2
    for (unsigned b = 0; b < 2; ++b) {
        bittranspose<ops>(x, b);
        // One row after another, a stride on: a store that moves its address
        // on by a register where the processor has one (ARM's).
        std::uint8_t *row = b == 0 ? planes0 : planes1;
        const std::size_t stride = b == 0 ? stride0 : stride1;
#pragma GCC unroll 8
        for (unsigned k = 0; k < 8; ++k) {
            ops::storerow(row, x[2 * k + b]);
            row += stride;
        }
    }
}

// The same steps backwards, each its own inverse.
template <class ops>
void inverse(const std::uint8_t *planes0, std::size_t stride0, const std::uint8_t *planes1,
             std::size_t stride1, std::uint8_t *elements)
{
    typename ops::vec x[16];
#pragma GCC unroll 2
    for (unsigned b = 0; b < 2; ++b) {
        const std::uint8_t *row = b == 0 ? planes0 : planes1;
        const std::size_t stride = b == 0 ? stride0 : stride1;
#pragma GCC unroll 8
        for (unsigned k = 0; k < 8; ++k) {
            x[2 * k + b] = ops::loadrow(row);
            row += stride;
        }
        bittranspose<ops>(x, b);
    }
    bytetranspose<ops>(x);
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        ops::store(elements + 16 * g, x[g]);
    }
}

} // namespace bitplanes::network
