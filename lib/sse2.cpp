// The network on SSE2, the x86-64 baseline: 128 elements a pass, 16 bytes of
// each plane row.
#include "legacy.h"
#include "method.h"
#include "network.h"

#include <emmintrin.h>

namespace bitplanes {
namespace {

struct sse2ops {
    using vec = __m128i;
    static vec load(const std::uint8_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const vec *>(p));
    }
    static void store(std::uint8_t *p, vec v) { _mm_storeu_si128(reinterpret_cast<vec *>(p), v); }
    static vec loadrow(const std::uint8_t *p) { return load(p); }
    static void storerow(std::uint8_t *p, vec v) { store(p, v); }
    static vec ziplo(vec a, vec b) { return _mm_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm_unpackhi_epi8(a, b); }
    template <int d>
    static vec shr(vec v)
    {
        return _mm_srli_epi16(v, d);
    }
    template <int d>
    static vec shl(vec v)
    {
        return _mm_slli_epi16(v, d);
    }
    static vec andv(vec a, vec b) { return _mm_and_si128(a, b); }
    static vec xorv(vec a, vec b) { return _mm_xor_si128(a, b); }
    static vec splat(std::uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
};

struct kernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        sse2transpose512(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        sse2untranspose512(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

// Elements 0-127 fill bytes 0-15 of each plane row, elements 128-255 bytes
// 16-31.
void sse2transpose512(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                      std::uint8_t *planes1, std::size_t stride1)
{
    network::forward<sse2ops>(elements, planes0, stride0, planes1, stride1);
    network::forward<sse2ops>(elements + 256, planes0 + 16, stride0, planes1 + 16, stride1);
}

void sse2untranspose512(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
{
    network::inverse<sse2ops>(planes0, stride0, planes1, stride1, elements);
    network::inverse<sse2ops>(planes0 + 16, stride0, planes1 + 16, stride1, elements + 256);
}

const method &sse2method()
{
    static constexpr method m =
        legacy::makemethod<kernel>("sse2", runsalways, "SSE2, which every x86-64 processor has");
    return m;
}

} // namespace bitplanes
