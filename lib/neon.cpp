// The network on NEON, with vzip for the interleaves. On 32-bit ARM this file
// alone is built for NEON, and the method runs only where hasneon() says the
// processor has it; on AArch64 every processor has it.
#include "legacy.h"
#include "method.h"
#include "network.h"

#include <arm_neon.h>

namespace bitplanes {
namespace {

struct neonops {
    using vec = uint8x16_t;
    static vec load(const std::uint8_t *p) { return vld1q_u8(p); }
    static void store(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    static vec loadrow(const std::uint8_t *p) { return vld1q_u8(p); }
    static void storerow(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    static vec ziplo(vec a, vec b) { return vzipq_u8(a, b).val[0]; }
    static vec ziphi(vec a, vec b) { return vzipq_u8(a, b).val[1]; }
    template <int d>
    static vec shr(vec v)
    {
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

struct kernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        neontranspose512(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        neonuntranspose512(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

// Elements 0-127 fill bytes 0-15 of each plane row, elements 128-255 bytes
// 16-31. Each all in one function of straight-line code, as llvm-mca
// measures it.
__attribute__((flatten)) void neontranspose512(const std::uint8_t *elements, std::uint8_t *planes0,
                                               std::size_t stride0, std::uint8_t *planes1,
                                               std::size_t stride1)
{
    network::forward<neonops>(elements, planes0, stride0, planes1, stride1);
    network::forward<neonops>(elements + 256, planes0 + 16, stride0, planes1 + 16, stride1);
}

__attribute__((flatten)) void neonuntranspose512(const std::uint8_t *planes0, std::size_t stride0,
                                                 const std::uint8_t *planes1, std::size_t stride1,
                                                 std::uint8_t *elements)
{
    network::inverse<neonops>(planes0, stride0, planes1, stride1, elements);
    network::inverse<neonops>(planes0 + 16, stride0, planes1 + 16, stride1, elements + 256);
}

#if defined(__aarch64__)
const method &neonmethod()
{
    static constexpr method m =
        legacy::makemethod<kernel>("neon", runsalways, "Advanced SIMD, which every AArch64 has");
    return m;
}
#else
const method &neonmethod()
{
    static constexpr method m = legacy::makemethod<kernel>("neon", hasneon, "NEON");
    return m;
}
#endif

} // namespace bitplanes
