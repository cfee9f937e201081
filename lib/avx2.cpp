// The network on AVX2, built for it on its own, so that nothing else is: the
// method runs only where runsavx2() says the processor has it. A pass is 256
// elements, 128 in each 128-bit lane, 32 bytes of each plane row.
#include "blocks.h"
#include "method.h"
#include "network.h"

#include <immintrin.h>

namespace bitplanes {
namespace {

struct avx2ops {
    using vec = __m256i;
    static constexpr std::size_t lanes = 2;
    static constexpr bool streams = true;
    // Passes of 64 elements for 4- and 8-byte elements: rows 8 bytes apart.
    template <std::size_t width>
    static constexpr std::size_t split = width < 4 ? 1 : 2;
    static vec load(const std::uint8_t *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const vec *>(p));
    }
    static vec loadlanes(const std::uint8_t *p, std::size_t pitch)
    {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + pitch),
                                   reinterpret_cast<const __m128i *>(p));
    }
    static void store(std::uint8_t *p, vec v)
    {
        _mm256_storeu_si256(reinterpret_cast<vec *>(p), v);
    }
    // The low qwords of the two lanes together, or the high ones.
    template <std::size_t s, std::size_t u>
    static void storeunit(std::uint8_t *p, vec v)
    {
        const vec units = _mm256_permute4x64_epi64(v, 0xd8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_extracti128_si256(units, u));
    }
    static void storent(std::uint8_t *p, vec v)
    {
        _mm256_stream_si256(reinterpret_cast<vec *>(p), v);
    }
    static void fence() { _mm_sfence(); }
    static vec ziplo(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
    static vec unziplo(vec a, vec b)
    {
        const vec low = _mm256_set1_epi16(0xff);
        return _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
    }
    static vec unziphi(vec a, vec b)
    {
        return _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    }
    template <int imm>
    static vec vperm2i128(vec a, vec b)
    {
        return _mm256_permute2x128_si256(a, b, imm);
    }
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

using avx2form = network::form<avx2ops>;

} // namespace

void avx2transpose512(const std::uint8_t *elements, std::uint8_t *planes, std::size_t stride)
{
    avx2form::transposekernel<2, 256>(elements, planes, stride);
}

BITPLANES_METHOD(avx2, avx2form)

} // namespace bitplanes
