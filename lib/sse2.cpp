// The network on SSE2, the x86-64 baseline: a pass of 128 elements, 16
// bytes of each plane row.
#include "blocks.h"
#include "method.h"
#include "network.h"

#include <emmintrin.h>

namespace bitplanes {
namespace {

// Supplies the same kind of operation set as stateless wrappers over 16-byte SSE2 registers, which
// network::form takes as a type. Its streaming stores are weakly ordered, so fence must follow
// them before other threads are told the data is ready. Its shifts work on 16-bit units, since
// SSE2 has no byte shift.
struct sse2ops {
    using vec = __m128i;
    static constexpr std::size_t lanes = 1;
    static constexpr bool streams = true;
    // Passes of 64 elements for 4- and 8-byte elements: rows 8 bytes apart.
    template <std::size_t width>
    static constexpr std::size_t split = width < 4 ? 1 : 2;
    static vec load(const std::uint8_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const vec *>(p));
    }
    static vec loadlanes(const std::uint8_t *p, std::size_t /*pitch*/) { return load(p); }
    static void store(std::uint8_t *p, vec v) { _mm_storeu_si128(reinterpret_cast<vec *>(p), v); }
    template <std::size_t s, std::size_t u>
    static void storeunit(std::uint8_t *p, vec v)
    {
        // The store writes only the low 8 bytes, so for any u but 0 the high half is first copied
        // down.
        _mm_storeu_si64(p, u == 0 ? v : _mm_unpackhi_epi64(v, v));
    }
    // Faults unless p is 16-byte aligned, unlike store.
    static void storent(std::uint8_t *p, vec v) { _mm_stream_si128(reinterpret_cast<vec *>(p), v); }
    static void fence() { _mm_sfence(); }
    static vec ziplo(vec a, vec b) { return _mm_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm_unpackhi_epi8(a, b); }
    static vec unziplo(vec a, vec b)
    {
        const vec low = _mm_set1_epi16(0xff);
        // The pack saturates, so the odd bytes must be cleared first: 0x0180 would become 0xff
        // instead of 0x80.
        return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    }
    static vec unziphi(vec a, vec b)
    {
        // The logical shift leaves 0 to 255, which the pack keeps exactly.
        return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    }
    template <int d>
    static vec shr(vec v)
    {
        // Bits cross between the bytes of a pair: 0x0100 shifted by 1 gives 0x0080. A bytewise
        // result needs a mask.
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

using sse2form = network::form<sse2ops>;

} // namespace

void sse2transpose512(const std::uint8_t *elements, std::uint8_t *planes, std::size_t stride)
{
    sse2form::transposekernel<2, 256>(elements, planes, stride);
}

BITPLANES_METHOD(sse2, sse2form)

} // namespace bitplanes
