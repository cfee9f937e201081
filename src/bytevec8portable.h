// Portable byte-vector layer: each operation written out lane by lane.
//
// This is the reference for the native layers. Every function states the
// effect of one ARM Advanced SIMD instruction on eight 8-bit lanes, including
// the parts of that effect this program does not use, so that the native
// layers can be checked against it over all inputs.
#pragma once

#include <cstdint>

namespace portable {

inline constexpr char name[] = "portable";

// Eight unsigned 8-bit lanes; lane 0 comes from the lowest address.
struct bytevec8 {
    std::uint8_t lane[8];
};

// vld2.8 {d0-d3}: reads 32 bytes as 16 two-byte structures. Byte 0 of
// structures 0-7 goes to lo[0], byte 0 of structures 8-15 to hi[0], and
// byte 1 of the same structures to lo[1] and hi[1].
inline void deinterleave16(const std::uint8_t *p, bytevec8 lo[2], bytevec8 hi[2])
{
    for (int i = 0; i < 8; ++i) {
        lo[0].lane[i] = p[2 * i];
        lo[1].lane[i] = p[2 * i + 1];
        hi[0].lane[i] = p[16 + 2 * i];
        hi[1].lane[i] = p[17 + 2 * i];
    }
}

// vmov.i8: every lane set to the same immediate.
inline bytevec8 fillvec8(std::uint8_t x)
{
    bytevec8 r;
    for (int i = 0; i < 8; ++i) {
        r.lane[i] = x;
    }
    return r;
}

// vld1.8: eight bytes from memory, byte i into lane i.
inline bytevec8 loadvec8(const std::uint8_t *p)
{
    bytevec8 r;
    for (int i = 0; i < 8; ++i) {
        r.lane[i] = p[i];
    }
    return r;
}

// vand: lane-wise AND.
inline bytevec8 andvec8(bytevec8 a, bytevec8 b)
{
    bytevec8 r;
    for (int i = 0; i < 8; ++i) {
        r.lane[i] = static_cast<std::uint8_t>(a.lane[i] & b.lane[i]);
    }
    return r;
}

// vshl.u8, register form: lane i of v shifted by lane i of amounts, read as a
// signed byte. A positive amount shifts left, a negative one shifts right
// (logically); bits moved out of the lane are lost, so eight or more either
// way leaves 0.
inline bytevec8 shlvec8(bytevec8 v, bytevec8 amounts)
{
    bytevec8 r;
    for (int i = 0; i < 8; ++i) {
        const int n = amounts.lane[i] < 128 ? amounts.lane[i] : amounts.lane[i] - 256;
        const unsigned x = v.lane[i];
        unsigned shifted = 0;
        if (n >= 0 && n < 8) {
            shifted = x << n;
        } else if (n < 0 && n > -8) {
            shifted = x >> -n;
        }
        r.lane[i] = static_cast<std::uint8_t>(shifted);
    }
    return r;
}

// vpadd.i8: lanes 0-3 are the sums of lane pairs (0,1), (2,3), (4,5), (6,7)
// of a, lanes 4-7 the same sums of b, each modulo 256.
inline bytevec8 paddvec8(bytevec8 a, bytevec8 b)
{
    bytevec8 r;
    for (int i = 0; i < 4; ++i) {
        r.lane[i] = static_cast<std::uint8_t>(a.lane[2 * i] + a.lane[2 * i + 1]);
        r.lane[4 + i] = static_cast<std::uint8_t>(b.lane[2 * i] + b.lane[2 * i + 1]);
    }
    return r;
}

// vshr.u8 #n: lane-wise logical shift right by an immediate from 1 to 8;
// zeros enter from the top, so a shift by 8 leaves 0.
template <int n>
inline bytevec8 shrvec8(bytevec8 v)
{
    static_assert(n >= 1 && n <= 8, "vshr.u8 takes an immediate from 1 to 8");
    bytevec8 r;
    for (int i = 0; i < 8; ++i) {
        r.lane[i] = static_cast<std::uint8_t>(v.lane[i] >> n);
    }
    return r;
}

// vst1.8 {d[lane]}: stores one lane at one byte address, base + offset.
template <int lane>
inline void storelanevec8(std::uint8_t *base, unsigned offset, bytevec8 v)
{
    static_assert(lane >= 0 && lane < 8, "a lane is 0 to 7");
    base[offset] = v.lane[lane];
}

// vmov.u8 r, d[lane]: reads one lane, zero-extended to 32 bits.
template <int lane>
inline unsigned getlanevec8(bytevec8 v)
{
    static_assert(lane >= 0 && lane < 8, "a lane is 0 to 7");
    return v.lane[lane];
}

} // namespace portable
