// The network on AVX2, built for it on its own, so that nothing else is: the
// method runs only where hasavx2() says the processor has it.
#include "legacy.h"
#include "method.h"
#include "network.h"

#include <immintrin.h>

namespace bitplanes {
namespace {

// Lane 0 carries elements 0-127 and bytes 0-15 of each plane row, lane 1
// elements 128-255 and bytes 16-31, so that both halves go through the
// network at once.
struct avx2ops {
    using vec = __m256i;
    static vec load(const std::uint8_t *p)
    {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p + 256),
                                   reinterpret_cast<const __m128i *>(p));
    }
    static void store(std::uint8_t *p, vec v)
    {
        _mm256_storeu2_m128i(reinterpret_cast<__m128i *>(p + 256), reinterpret_cast<__m128i *>(p),
                             v);
    }
    static vec loadrow(const std::uint8_t *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const vec *>(p));
    }
    static void storerow(std::uint8_t *p, vec v)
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

struct kernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        avx2transpose512(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        avx2untranspose512(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

void avx2transpose512(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                      std::uint8_t *planes1, std::size_t stride1)
{
    network::forward<avx2ops>(elements, planes0, stride0, planes1, stride1);
}

void avx2untranspose512(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
{
    network::inverse<avx2ops>(planes0, stride0, planes1, stride1, elements);
}

const method &avx2method()
{
    static constexpr method m = legacy::makemethod<kernel>("avx2", hasavx2, "AVX2");
    return m;
}

} // namespace bitplanes
