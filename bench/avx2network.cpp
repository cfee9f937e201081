// Built for AVX2 on its own, so that nothing else is: callers run it only
// where avx2lacks() says the processor lacks nothing.
#include "network.h"
#include "references.h"

#include <immintrin.h>

namespace {

// Lane 0 carries elements 0-127 and bytes 0-15 of each plane, lane 1 elements
// 128-255 and bytes 16-31, so both halves go through the network at once.
struct avx2ops {
    using vec = __m256i;
    static vec load(const std::uint8_t *p)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 256));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    static void store(std::uint8_t *p, vec v)
    {
        _mm256_storeu_si256(reinterpret_cast<vec *>(p), v);
    }
    static vec ziplo(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
    template <int d>
    static vec shr(vec v)
    {
        return _mm256_srli_epi16(v, d);
    }
    template <int d>
    static vec shl(vec v)
    {
        return _mm256_slli_epi16(v, d);
    }
    static vec andv(vec a, vec b) { return _mm256_and_si256(a, b); }
    static vec xorv(vec a, vec b) { return _mm256_xor_si256(a, b); }
    static vec splat(std::uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
};

} // namespace

void avx2transpose512(const std::uint8_t *input, std::uint8_t *planes)
{
    network::transpose256<avx2ops>(input, planes);
}
