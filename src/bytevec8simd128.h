// WebAssembly SIMD128 byte-vector layer: each operation on the low 8 lanes
// of a 128-bit vector; the upper 8 carry no meaning. The effect of each
// operation is spelled out in bytevec8portable.h.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

namespace simd128 {

inline constexpr char name[] = "simd128";

using bytevec8 = v128_t;

// Two loads, then each vector's eight bytes picked out of its half with one
// shuffle.
inline void deinterleave16(const std::uint8_t *p, bytevec8 lo[2], bytevec8 hi[2])
{
    const v128_t first = wasm_v128_load(p);
    const v128_t second = wasm_v128_load(p + 16);
    lo[0] = wasm_i8x16_shuffle(first, first, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14);
    lo[1] = wasm_i8x16_shuffle(first, first, 1, 3, 5, 7, 9, 11, 13, 15, 1, 3, 5, 7, 9, 11, 13, 15);
    hi[0] =
        wasm_i8x16_shuffle(second, second, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14);
    hi[1] =
        wasm_i8x16_shuffle(second, second, 1, 3, 5, 7, 9, 11, 13, 15, 1, 3, 5, 7, 9, 11, 13, 15);
}

inline bytevec8 fillvec8(std::uint8_t x)
{
    return wasm_u8x16_splat(x);
}

inline bytevec8 loadvec8(const std::uint8_t *p)
{
    return wasm_v128_load64_zero(p);
}

inline bytevec8 andvec8(bytevec8 a, bytevec8 b)
{
    return wasm_v128_and(a, b);
}

// SIMD128 shifts every lane by one count, but a multiply shifts each by its
// own: with x and f = 2^(n+8) in a 16-bit lane, bits 8-15 of x * f are x
// shifted left by n for n from 0 to 7 and right by -n for n from -8 to -1.
// f's two bytes come from tables indexed by n + 8; swizzle gives 0 for an
// index past the table, so every other n clears the lane. f depends on the
// amounts alone, so when they are a loop's constant it stays out of the loop.
inline bytevec8 shlvec8(bytevec8 v, bytevec8 amounts)
{
    const v128_t index = wasm_i8x16_add(amounts, wasm_i8x16_splat(8));
    const v128_t lowbyte = wasm_i8x16_swizzle(
        wasm_u8x16_make(1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0), index);
    const v128_t highbyte = wasm_i8x16_swizzle(
        wasm_u8x16_make(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128), index);
    const v128_t f = wasm_i8x16_shuffle(lowbyte, highbyte, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                        6, 22, 7, 23);
    const v128_t product = wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(v), f);
    return wasm_i8x16_shuffle(product, product, 1, 3, 5, 7, 9, 11, 13, 15, 1, 3, 5, 7, 9, 11, 13,
                              15);
}

// a's eight lanes and b's side by side, each pair summed into a 16-bit lane,
// and the low byte of each sum kept: modulo 256, as vpadd.i8 does.
inline bytevec8 paddvec8(bytevec8 a, bytevec8 b)
{
    const v128_t sums = wasm_u16x8_extadd_pairwise_u8x16(wasm_i64x2_shuffle(a, b, 0, 2));
    return wasm_i8x16_shuffle(sums, sums, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14);
}

// i8x16.shr_u takes its count modulo 8, so a shift by 8 is written out.
template <int n>
inline bytevec8 shrvec8(bytevec8 v)
{
    static_assert(n >= 1 && n <= 8, "vshr.u8 takes an immediate from 1 to 8");
    if constexpr (n == 8) {
        return wasm_i8x16_splat(0);
    } else {
        return wasm_u8x16_shr(v, n);
    }
}

template <int lane>
inline void storelanevec8(std::uint8_t *base, unsigned offset, bytevec8 v)
{
    static_assert(lane >= 0 && lane < 8, "a lane is 0 to 7");
    wasm_v128_store8_lane(base + offset, v, lane);
}

template <int lane>
inline unsigned getlanevec8(bytevec8 v)
{
    static_assert(lane >= 0 && lane < 8, "a lane is 0 to 7");
    return wasm_u8x16_extract_lane(v, lane);
}

} // namespace simd128
