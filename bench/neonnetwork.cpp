/*
 * Transposes 256 two-byte elements into 16 planes of 32 bytes by running the shared network twice
 * on 16-byte vectors, with neonops supplying its NEON operations.
 */
#include "network.h"
#include "references.h"

#include <arm_neon.h>

namespace {

struct neonops {
    using vec = uint8x16_t;
    static vec load(const std::uint8_t *p) { return vld1q_u8(p); }
    static void store(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    static vec ziplo(vec a, vec b) { return vzipq_u8(a, b).val[0]; }
    static vec ziphi(vec a, vec b) { return vzipq_u8(a, b).val[1]; }
    template <int d>
    static vec shr(vec v)
    {
        // Each byte shifts by itself, so unlike with wider lanes no neighbour's bits come in.
        return vshrq_n_u8(v, d);
    }
    template <int d>
    static vec shl(vec v)
    {
        return vshlq_n_u8(v, d);
    }
    static vec andv(vec a, vec b) { return vandq_u8(a, b); }
    static vec xorv(vec a, vec b) { return veorq_u8(a, b); }
    static vec splat(std::uint8_t x) { return vdupq_n_u8(x); }
};

} // namespace

// Elements 0-127 fill bytes 0-15 of each plane, elements 128-255 bytes 16-31.
// All in one function of straight-line code, as llvm-mca measures it.
__attribute__((flatten)) void neontranspose512(const std::uint8_t *input, std::uint8_t *planes)
{
    network::transpose256<neonops>(input, planes);
    // Element 128 starts at byte 256; stores 32 bytes apart leave 16-byte gaps, which this call
    // fills.
    network::transpose256<neonops>(input + 256, planes + 16);
}
