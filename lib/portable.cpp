// The portable method: branch-free scalar C++ on 64-bit words, for any
// processor, whatever the order of its bytes. For each 8 elements and each
// byte of them, the eight bytes as one word, transposed as an 8x8 bit matrix
// by three shift-and-mask swaps; eight such words transposed again as bytes,
// so that each plane row gets eight bytes in one store.
#include "legacy.h"
#include "method.h"

namespace bitplanes {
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

// Writes w at p, little-endian, whatever the processor's order.
void store64(std::uint8_t *p, std::uint64_t w)
{
    for (unsigned i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>(w >> (8 * i));
    }
}

// The even bytes of w (bytes 0, 2, 4, 6) packed into its low four bytes.
std::uint64_t evenbytes(std::uint64_t w)
{
    w &= 0x00ff00ff00ff00ffU;
    w = (w | w >> 8) & 0x0000ffff0000ffffU;
    return (w | w >> 16) & 0x00000000ffffffffU;
}

// Back: the low four bytes of w spread to its even bytes, the odd ones zero.
std::uint64_t spreadbytes(std::uint64_t w)
{
    w &= 0x00000000ffffffffU;
    w = (w | w << 16) & 0x0000ffff0000ffffU;
    return (w | w << 8) & 0x00ff00ff00ff00ffU;
}

// Bit k of byte i moves to bit i of byte k: three swaps of 2x2 blocks, of
// bits, then of 2-bit squares, then of 4-bit squares. Its own inverse.
std::uint64_t transpose8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ x >> 7) & 0x00aa00aa00aa00aaU;
    x ^= t ^ t << 7;
    t = (x ^ x >> 14) & 0x0000cccc0000ccccU;
    x ^= t ^ t << 14;
    t = (x ^ x >> 28) & 0x00000000f0f0f0f0U;
    return x ^ t ^ t << 28;
}

// Byte k of word g moves to byte g of word k: the same three swaps, of bytes,
// then of byte pairs, then of halves, between words. Its own inverse.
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

struct kernel {
    static constexpr std::size_t count = 64;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        swartranspose128(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        swaruntranspose128(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

// Group g is elements 8g to 8g + 7. Byte k of rows[b][g] is byte g of plane
// row 8b + k, until the bytes are transposed: then row 8b + k is rows[b][k].
void swartranspose128(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                      std::uint8_t *planes1, std::size_t stride1)
{
    std::uint64_t rows[2][8];
    for (unsigned g = 0; g < 8; ++g) {
        // Elements 8g to 8g + 3, then 8g + 4 to 8g + 7: their low bytes are
        // the even bytes, their high bytes the odd ones.
        const std::uint64_t first = load64(elements + 16 * g);
        const std::uint64_t second = load64(elements + 16 * g + 8);
        rows[0][g] = transpose8x8(evenbytes(first) | evenbytes(second) << 32);
        rows[1][g] = transpose8x8(evenbytes(first >> 8) | evenbytes(second >> 8) << 32);
    }
    for (unsigned b = 0; b < 2; ++b) {
        transposebytes(rows[b]);
        for (unsigned k = 0; k < 8; ++k) {
            store64(b == 0 ? planes0 + k * stride0 : planes1 + k * stride1, rows[b][k]);
        }
    }
}

void swaruntranspose128(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
{
    std::uint64_t rows[2][8];
    for (unsigned b = 0; b < 2; ++b) {
        for (unsigned k = 0; k < 8; ++k) {
            rows[b][k] = load64(b == 0 ? planes0 + k * stride0 : planes1 + k * stride1);
        }
        transposebytes(rows[b]);
    }
    for (unsigned g = 0; g < 8; ++g) {
        const std::uint64_t low = transpose8x8(rows[0][g]);
        const std::uint64_t high = transpose8x8(rows[1][g]);
        store64(elements + 16 * g, spreadbytes(low) | spreadbytes(high) << 8);
        store64(elements + 16 * g + 8, spreadbytes(low >> 32) | spreadbytes(high >> 32) << 8);
    }
}

const method &portablemethod()
{
    static constexpr method m =
        legacy::makemethod<kernel>("portable", runsalways, "nothing of the processor");
    return m;
}

} // namespace bitplanes
