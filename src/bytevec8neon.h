// NEON byte-vector layer: one Advanced SIMD instruction per operation, on a
// 64-bit D register. The effect of each is spelled out in bytevec8portable.h.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace neon {

inline constexpr char name[] = "neon";

using bytevec8 = uint8x8_t;

// One vld2.8 with four D registers. On ARMv7 the two Q registers it fills
// are the pairs (lo[0], hi[0]) and (lo[1], hi[1]), so taking the halves
// costs nothing. On AArch64 the upper half of a vector register is no
// register of its own, and using it as one costs a move; there the block is
// read as two halves, each de-interleaved by one ld2 of two 8-byte registers:
// every byte is still read once, and nothing is moved.
inline void deinterleave16(const std::uint8_t *p, bytevec8 lo[2], bytevec8 hi[2])
{
#if defined(__aarch64__)
    const uint8x8x2_t low = vld2_u8(p);
    const uint8x8x2_t high = vld2_u8(p + 16);
    lo[0] = low.val[0];
    lo[1] = low.val[1];
    hi[0] = high.val[0];
    hi[1] = high.val[1];
#else
    const uint8x16x2_t pairs = vld2q_u8(p);
    lo[0] = vget_low_u8(pairs.val[0]);
    hi[0] = vget_high_u8(pairs.val[0]);
    lo[1] = vget_low_u8(pairs.val[1]);
    hi[1] = vget_high_u8(pairs.val[1]);
#endif
}

inline bytevec8 fillvec8(std::uint8_t x)
{
    return vdup_n_u8(x);
}

inline bytevec8 loadvec8(const std::uint8_t *p)
{
    return vld1_u8(p);
}

inline bytevec8 andvec8(bytevec8 a, bytevec8 b)
{
    return vand_u8(a, b);
}

inline bytevec8 shlvec8(bytevec8 v, bytevec8 amounts)
{
    return vshl_u8(v, vreinterpret_s8_u8(amounts));
}

inline bytevec8 paddvec8(bytevec8 a, bytevec8 b)
{
    return vpadd_u8(a, b);
}

template <int n>
inline bytevec8 shrvec8(bytevec8 v)
{
    static_assert(n >= 1 && n <= 8, "vshr.u8 takes an immediate from 1 to 8");
    bytevec8 r = vshr_n_u8(v, n);
#if defined(__clang__) && defined(__arm__)
    // Clang on 32-bit ARM folds a chain of these into one vshr.u8 #k of the
    // loaded vector per pass, then holds so many of the results at once that
    // it saves d8-d10 on the stack. Hiding each result keeps the chain, one
    // vshr.u8 #1 per pass.
    asm("" : "+w"(r));
#endif
    return r;
}

template <int lane>
inline void storelanevec8(std::uint8_t *base, unsigned offset, bytevec8 v)
{
#if defined(__clang__) && defined(__aarch64__)
    // Clang forms the address of every single-lane store with an add of its
    // own. Lane 0 is the byte register b<n>, which str writes with a constant
    // offset in the instruction, as GCC compiles vst1_lane_u8 here; the
    // kernel's offsets are constants once its passes are unrolled. The
    // memory operand covers every byte such an offset reaches, so that the
    // compiler keeps the store in order with other accesses to them.
    if (lane == 0 && __builtin_constant_p(offset) && offset < 4096) {
        asm("str %b[v], [%[base], %[offset]]"
            : "+m"(*reinterpret_cast<std::uint8_t(*)[4096]>(base))
            : [v] "w"(v), [base] "r"(base), [offset] "i"(offset));
        return;
    }
#endif
    vst1_lane_u8(base + offset, v, lane);
}

template <int lane>
inline unsigned getlanevec8(bytevec8 v)
{
    return vget_lane_u8(v, lane);
}

} // namespace neon
