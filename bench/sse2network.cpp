/*
 * Runs the shared network on SSE2 registers through sse2ops, one 16-byte lane at a time, so two
 * calls cover the 512 input bytes.
 */
#include "network.h"
#include "references.h"

#include <emmintrin.h>

namespace {

struct sse2ops {
    using vec = __m128i;
    static vec load(const std::uint8_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const vec *>(p));
    }
    static void store(std::uint8_t *p, vec v) { _mm_storeu_si128(reinterpret_cast<vec *>(p), v); }
    static vec ziplo(vec a, vec b) { return _mm_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm_unpackhi_epi8(a, b); }
    template <int d>
    static vec shr(vec v)
    {
        // SSE2 has no byte shift, so bits cross: shr<1> brings the upper byte's bit 0 into the
        // lower's bit 7, which the mask 0x55 in swapbits clears.
        return _mm_srli_epi16(v, d);
    }
    template <int d>
    static vec shl(vec v)
    {
        // Nothing crosses here, as swapbits masks first: 0x33 shifted by 2 is 0xcc.
        return _mm_slli_epi16(v, d);
    }
    static vec andv(vec a, vec b) { return _mm_and_si128(a, b); }
    static vec xorv(vec a, vec b) { return _mm_xor_si128(a, b); }
    static vec splat(std::uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
};

} // namespace

// Elements 0-127 fill bytes 0-15 of each plane, elements 128-255 bytes 16-31.
void sse2transpose512(const std::uint8_t *input, std::uint8_t *planes)
{
    network::transpose256<sse2ops>(input, planes);
    network::transpose256<sse2ops>(input + 256, planes + 16);
}
