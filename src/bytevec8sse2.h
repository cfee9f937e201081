// SSE2 byte-vector layer for x86-64: each operation on the low 64 bits of an
// XMM register, with the x86-64 baseline instruction set. The upper 64 bits
// carry no meaning. The effect of each operation is spelled out in
// bytevec8portable.h.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace sse2 {

inline constexpr char name[] = "sse2";

using bytevec8 = __m128i;

// Two loads, then the even bytes and the odd bytes of each 16-byte half
// packed side by side: lo in the low half of each result, hi in the high.
inline void deinterleave16(const std::uint8_t *p, bytevec8 lo[2], bytevec8 hi[2])
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    const __m128i lowbytes = _mm_set1_epi16(0x00ff);
    const __m128i byte0 =
        _mm_packus_epi16(_mm_and_si128(first, lowbytes), _mm_and_si128(second, lowbytes));
    const __m128i byte1 = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
    lo[0] = byte0;
    hi[0] = _mm_unpackhi_epi64(byte0, byte0);
    lo[1] = byte1;
    hi[1] = _mm_unpackhi_epi64(byte1, byte1);
}

inline bytevec8 fillvec8(std::uint8_t x)
{
    return _mm_set1_epi8(static_cast<char>(x));
}

inline bytevec8 loadvec8(const std::uint8_t *p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}

inline bytevec8 andvec8(bytevec8 a, bytevec8 b)
{
    return _mm_and_si128(a, b);
}

// SSE2 has no per-lane shift of bytes, but a multiply is one: with x and
// f = 2^(n+8) in a 16-bit lane, bits 8-15 of x * f are x shifted left by n
// for n from 0 to 7 and right by -n for n from -8 to -1. Every other n takes
// f = 0, which clears the lane. f depends on the amounts alone, so when the
// amounts are a loop's constant the compiler keeps f out of the loop.
inline bytevec8 shlvec8(bytevec8 v, bytevec8 amounts)
{
    // n as signed 16-bit lanes, then as 32-bit lanes in two halves.
    const __m128i n = _mm_srai_epi16(_mm_unpacklo_epi8(amounts, amounts), 8);
    const __m128i nlow = _mm_srai_epi32(_mm_unpacklo_epi16(n, n), 16);
    const __m128i nhigh = _mm_srai_epi32(_mm_unpackhi_epi16(n, n), 16);
    // 2^(n+7) built as a float's exponent; below 2^0 it truncates to 0.
    const __m128i bias = _mm_set1_epi32(127 + 7);
    const __m128i powlow =
        _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(nlow, bias), 23)));
    const __m128i powhigh =
        _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(nhigh, bias), 23)));
    // Doubled to 2^(n+8), which wraps 2^15 to 0x8000 as wanted; zero for n >= 8.
    const __m128i inrange = _mm_cmplt_epi16(n, _mm_set1_epi16(8));
    const __m128i f = _mm_and_si128(_mm_slli_epi16(_mm_packs_epi32(powlow, powhigh), 1), inrange);

    const __m128i x = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    const __m128i shifted = _mm_srli_epi16(_mm_mullo_epi16(x, f), 8);
    return _mm_packus_epi16(shifted, shifted);
}

// Lane pairs of a, then of b, side by side in 16-bit lanes. Multiplying a
// lane by 0x0101 adds its low byte into its high byte, modulo 256 as
// vpadd.i8 does; the high bytes are then packed.
inline bytevec8 paddvec8(bytevec8 a, bytevec8 b)
{
    // Hidden from the optimiser, which would otherwise trade the one pmullw
    // for a copy, a shift and an add, and run slower.
    __m128i by0101 = _mm_set1_epi16(0x0101);
    asm("" : "+x"(by0101));
    const __m128i pairs = _mm_unpacklo_epi64(a, b);
    const __m128i sums = _mm_srli_epi16(_mm_mullo_epi16(pairs, by0101), 8);
    return _mm_packus_epi16(sums, sums);
}

// A 16-bit shift, then the bits that crossed in from the neighbouring byte
// are cleared.
template <int n>
inline bytevec8 shrvec8(bytevec8 v)
{
    static_assert(n >= 1 && n <= 8, "vshr.u8 takes an immediate from 1 to 8");
    return _mm_and_si128(_mm_srli_epi16(v, n), _mm_set1_epi8(static_cast<char>(0xff >> n)));
}

template <int lane>
inline unsigned getlanevec8(bytevec8 v)
{
    static_assert(lane >= 0 && lane < 8, "a lane is 0 to 7");
    return static_cast<unsigned>(_mm_extract_epi16(v, lane / 2)) >> (lane % 2 * 8) & 0xffU;
}

template <int lane>
inline void storelanevec8(std::uint8_t *base, unsigned offset, bytevec8 v)
{
    base[offset] = static_cast<std::uint8_t>(getlanevec8<lane>(v));
}

} // namespace sse2
