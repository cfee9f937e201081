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
// costs nothing.
inline void deinterleave16(const std::uint8_t *p, bytevec8 lo[2], bytevec8 hi[2])
{
    const uint8x16x2_t pairs = vld2q_u8(p);
    lo[0] = vget_low_u8(pairs.val[0]);
    hi[0] = vget_high_u8(pairs.val[0]);
    lo[1] = vget_low_u8(pairs.val[1]);
    hi[1] = vget_high_u8(pairs.val[1]);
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
    return vshr_n_u8(v, n);
}

template <int lane>
inline void storelanevec8(std::uint8_t *p, bytevec8 v)
{
    vst1_lane_u8(p, v, lane);
}

template <int lane>
inline unsigned getlanevec8(bytevec8 v)
{
    return vget_lane_u8(v, lane);
}

} // namespace neon
