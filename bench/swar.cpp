#include "references.h"

namespace {

// Eight bytes from p as a little-endian word, whatever the processor's order.
std::uint64_t load64(const std::uint8_t *p)
{
    std::uint64_t w = 0;
    for (unsigned i = 0; i < 8; ++i) {
        w |= std::uint64_t{p[i]} << (8 * i);
    }
    return w;
}

// The even bytes of w (bytes 0, 2, 4, 6) packed into its low four bytes.
std::uint64_t evenbytes(std::uint64_t w)
{
    w &= 0x00ff00ff00ff00ffU;
    w = (w | w >> 8) & 0x0000ffff0000ffffU;
    return (w | w >> 16) & 0x00000000ffffffffU;
}

// Bit k of byte i moves to bit i of byte k: three swaps of 2x2 blocks, of
// bits, then of 2-bit squares, then of 4-bit squares.
std::uint64_t transpose8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ x >> 7) & 0x00aa00aa00aa00aaU;
    x ^= t ^ t << 7;
    t = (x ^ x >> 14) & 0x0000cccc0000ccccU;
    x ^= t ^ t << 14;
    t = (x ^ x >> 28) & 0x00000000f0f0f0f0U;
    return x ^ t ^ t << 28;
}

// Writes w at p, little-endian, whatever the processor's order.
void store64(std::uint8_t *p, std::uint64_t w)
{
    for (unsigned i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>(w >> (8 * i));
    }
}

// Byte k of word g moves to byte g of word k: the same three swaps, of bytes,
// then of byte pairs, then of halves, between words.
void transposebytes(std::uint64_t (&w)[8])
{
    for (unsigned d = 1, shift = 8; d < 8; d *= 2, shift *= 2) {
        const std::uint64_t low = d == 1   ? 0x00ff00ff00ff00ffU
                                  : d == 2 ? 0x0000ffff0000ffffU
                                           : 0x00000000ffffffffU;
        for (unsigned i = 0; i < 8; ++i) {
            if ((i & d) == 0) {
                const std::uint64_t t = (w[i] >> shift ^ w[i + d]) & low;
                w[i + d] ^= t;
                w[i] ^= t << shift;
            }
        }
    }
}

} // namespace

// Eight groups of eight elements at a time, so that each plane gets eight
// bytes in one store.
void swartranspose512(const std::uint8_t *input, std::uint8_t *planes)
{
    for (unsigned g0 = 0; g0 < 32; g0 += 8) {
        std::uint64_t rows[2][8];
        for (unsigned g = 0; g < 8; ++g) {
            // Elements 8g to 8g+3, then 8g+4 to 8g+7: their low bytes are the
            // even bytes, their high bytes the odd ones.
            const std::uint8_t *p = input + 16 * (g0 + g);
            const std::uint64_t first = load64(p);
            const std::uint64_t second = load64(p + 8);
            rows[0][g] = transpose8x8(evenbytes(first) | evenbytes(second) << 32);
            rows[1][g] = transpose8x8(evenbytes(first >> 8) | evenbytes(second >> 8) << 32);
        }
        // Byte k of row g is byte g0 + g of plane 8b + k.
        for (unsigned b = 0; b < 2; ++b) {
            transposebytes(rows[b]);
            for (unsigned k = 0; k < 8; ++k) {
                store64(planes + 32 * (8 * b + k) + g0, rows[b][k]);
            }
        }
    }
}
