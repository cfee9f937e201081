// The transpose network, written once for any vector of whole 16-byte lanes.
//
// ops provides the vector type vec and: load(p), 16 bytes at p per lane;
// store(p, v); ziplo and ziphi, interleaving the bytes of the low or high
// halves of two vectors within each 16-byte lane; shr<d> and shl<d> of bytes
// (wider lanes will do: see swapbits); andv, xorv; splat(x).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace network {

// Swaps the bits of rows a and b that an 8x8 bit transpose exchanges at
// distance d: those of a at positions with bit d set, with those of b at
// positions d lower. low masks the positions with bit d clear. Where bytes
// are shifted as wider lanes, the bits that cross from the neighbouring byte
// land outside low, or are shifted out of it again.
template <class ops, int d>
void swapbits(typename ops::vec &a, typename ops::vec &b, typename ops::vec low)
{
    const typename ops::vec t = ops::andv(ops::xorv(ops::template shr<d>(a), b), low);
    b = ops::xorv(b, t);
    a = ops::xorv(a, ops::template shl<d>(t));
}

// One round of the byte transpose: row i interleaved with row i + 8.
template <class ops>
void ziprows(const typename ops::vec (&in)[16], typename ops::vec (&out)[16])
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = ops::ziplo(in[i], in[i + 8]);
        out[2 * i + 1] = ops::ziphi(in[i], in[i + 8]);
    }
}

// 128 elements per 16-byte lane: input bytes 0 to 255 (in each lane, from
// ops::load) into 16 bytes of each of the 16 planes (through ops::store at
// planes + 32p).
//
// Every loop is unrolled, so that each row stays in a register of its own.
template <class ops>
void transpose256(const std::uint8_t *input, std::uint8_t *planes)
{
    using vec = typename ops::vec;
    // Chunk g holds elements 8g to 8g+7. Interleaving row i with row i + 8
    // rotates the eight bits of a byte's place (row, then column) by one, so
    // four rounds swap row and column: row 2i + b then holds byte b of
    // element 8g + i in lane g.
    vec x[16];
    vec y[16];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        x[g] = ops::load(input + 16 * g);
    }
    ziprows<ops>(x, y);
    ziprows<ops>(y, x);
    ziprows<ops>(x, y);
    ziprows<ops>(y, x);
#pragma GCC unroll 2
    for (int b = 0; b < 2; ++b) {
        // Rows i = 0 to 7 of byte b, bit k of element 8g + i in bit k of
        // lane g; transposed, row k holds it in bit i: plane 8b + k.
        vec *row[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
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
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            ops::store(planes + 32 * (8 * b + k), *row[k]);
        }
    }
}

} // namespace network
