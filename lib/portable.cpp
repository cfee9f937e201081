// The portable method: branch-free scalar C++ on 64-bit words, for any
// processor, whatever the order of its bytes. For each 8 elements and each
// byte of them, the eight bytes as one word, transposed as an 8x8 bit matrix
// by three shift-and-mask swaps; eight such words transposed again as bytes,
// so that each plane row gets eight bytes in one store. Back, the same steps
// the other way, each its own inverse.
#include "blocks.h"
#include "method.h"

#include <cstring>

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

// Byte b of the 8 elements of width bytes at p as a word, element i's in
// byte i.
template <std::size_t width>
std::uint64_t bytesof(const std::uint8_t *p, std::size_t b)
{
    if constexpr (width == 1) {
        return load64(p);
    } else if constexpr (width == 2) {
        return evenbytes(load64(p) >> (8 * b)) | evenbytes(load64(p + 8) >> (8 * b)) << 32;
    } else {
        std::uint64_t w = 0;
        for (unsigned i = 0; i < 8; ++i) {
            w |= std::uint64_t{p[width * i + b]} << (8 * i);
        }
        return w;
    }
}

// Group g is elements 8g to 8g + 7 of the 64 at elements. Byte k of
// words[g] is byte g of plane row 8b + k, until the bytes are transposed:
// then row k's 8 bytes are words[k], at rows + k * stride.
template <std::size_t width>
void forwardset(const std::uint8_t *elements, std::size_t b, std::uint8_t *rows, std::size_t stride)
{
    std::uint64_t words[8];
    for (unsigned g = 0; g < 8; ++g) {
        words[g] = transpose8x8(bytesof<width>(elements + 8 * width * g, b));
    }
    transposebytes(words);
    for (unsigned k = 0; k < 8; ++k) {
        store64(rows + k * stride, words[k]);
    }
}

// Back: the 8 bytes of each row into byte b of the 64 elements, in order.
void backwardset(const std::uint8_t *rows, std::size_t stride, std::uint8_t *stream)
{
    std::uint64_t words[8];
    for (unsigned k = 0; k < 8; ++k) {
        words[k] = load64(rows + k * stride);
    }
    transposebytes(words);
    for (unsigned g = 0; g < 8; ++g) {
        store64(stream + 8 * g, transpose8x8(words[g]));
    }
}

// The form, a set of 64 elements at a time; nothing here writes past the
// caches.
struct swarform {
    template <std::size_t width, bool streaming>
    static void forward(const std::uint8_t *elements, std::size_t b, std::uint8_t *rows,
                        std::size_t stride)
    {
        for (std::size_t s = 0; s < 8; ++s) {
            forwardset<width>(elements + 64 * width * s, b, rows + 8 * s, stride);
        }
    }
    template <std::size_t width, bool streaming>
    static void forwardblock(const std::uint8_t *elements, std::uint8_t *rows, std::size_t stride)
    {
        for (std::size_t b = 0; b < width; ++b) {
            forward<width, streaming>(elements, b, rows + 8 * b * stride, stride);
        }
    }
    template <std::size_t width, bool streaming>
    static void backward(const std::uint8_t *rows, std::size_t stride, std::uint8_t *stream,
                         std::size_t pitch)
    {
        for (std::size_t s = 0; s < 8; ++s) {
            backwardset(rows + 8 * s, stride, stream + s * pitch);
        }
    }
    // In place too: the streams are copied aside first.
    template <std::size_t width, bool streaming>
    static void merge(const std::uint8_t *streams, std::size_t pitch, std::uint8_t *chunk)
    {
        std::uint8_t aside[64 * width];
        for (std::size_t b = 0; b < width; ++b) {
            std::memcpy(aside + 64 * b, streams + b * pitch, 64);
        }
        for (std::size_t i = 0; i < 64; ++i) {
            for (std::size_t b = 0; b < width; ++b) {
                chunk[width * i + b] = aside[64 * b + i];
            }
        }
    }
    static void fence() {}
};

} // namespace

void swartranspose128(const std::uint8_t *elements, std::uint8_t *planes, std::size_t stride)
{
    forwardset<2>(elements, 0, planes, stride);
    forwardset<2>(elements, 1, planes + 8 * stride, stride);
}

BITPLANES_METHOD(portable, swarform)

} // namespace bitplanes
