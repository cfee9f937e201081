// The network on NEON, with vzip for the interleaves. On 32-bit ARM this file
// alone is built for NEON, and the method runs only where runsneon() says the
// processor has it; on AArch64 every processor has it.
#include "blocks.h"
#include "method.h"
#include "network.h"

#include <arm_neon.h>

namespace bitplanes {
namespace {

struct neonops {
    using vec = uint8x16_t;
    static constexpr std::size_t lanes = 1;
    // No store here writes past the caches.
    static constexpr bool streams = false;
    // Passes of 64 elements for 4-byte elements, of 32 for 8-byte ones.
    template <std::size_t width>
    static constexpr std::size_t split = width < 4 ? 1 : width / 2;
    static vec load(const std::uint8_t *p) { return vld1q_u8(p); }
    static vec loadlanes(const std::uint8_t *p, std::size_t /*pitch*/) { return vld1q_u8(p); }
    static void store(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    template <std::size_t s, std::size_t u>
    static void storeunit(std::uint8_t *p, vec v)
    {
        if constexpr (s == 2) {
            vst1_u8(p, u == 0 ? vget_low_u8(v) : vget_high_u8(v));
        } else {
            vst1q_lane_u32(reinterpret_cast<std::uint32_t *>(p), vreinterpretq_u32_u8(v), u);
        }
    }
    static void storent(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    static void fence() {}
    static vec ziplo(vec a, vec b) { return vzipq_u8(a, b).val[0]; }
    static vec ziphi(vec a, vec b) { return vzipq_u8(a, b).val[1]; }
    static vec unziplo(vec a, vec b) { return vuzpq_u8(a, b).val[0]; }
    static vec unziphi(vec a, vec b) { return vuzpq_u8(a, b).val[1]; }
    // The interleaving stores put each element's bytes together themselves:
    // for 8-byte elements, each pair of bytes first.
    template <std::size_t width, bool streaming>
    static void storemerged(std::uint8_t *p, const vec (&x)[width])
    {
        if constexpr (width == 2) {
            const uint8x16x2_t rows{{x[0], x[1]}};
            vst2q_u8(p, rows);
        } else if constexpr (width == 4) {
            const uint8x16x4_t rows{{x[0], x[1], x[2], x[3]}};
            vst4q_u8(p, rows);
        } else {
            const uint8x16x2_t pairs[4] = {vzipq_u8(x[0], x[1]), vzipq_u8(x[2], x[3]),
                                           vzipq_u8(x[4], x[5]), vzipq_u8(x[6], x[7])};
            const uint16x8x4_t low{
                {vreinterpretq_u16_u8(pairs[0].val[0]), vreinterpretq_u16_u8(pairs[1].val[0]),
                 vreinterpretq_u16_u8(pairs[2].val[0]), vreinterpretq_u16_u8(pairs[3].val[0])}};
            const uint16x8x4_t high{
                {vreinterpretq_u16_u8(pairs[0].val[1]), vreinterpretq_u16_u8(pairs[1].val[1]),
                 vreinterpretq_u16_u8(pairs[2].val[1]), vreinterpretq_u16_u8(pairs[3].val[1])}};
            vst4q_u16(reinterpret_cast<std::uint16_t *>(p), low);
            vst4q_u16(reinterpret_cast<std::uint16_t *>(p + 64), high);
        }
    }
    // The swaps as selects: at distance 4 the masks are a byte's halves, and
    // a shift that inserts into the rest of the byte is the whole swap.
    template <int d>
    static void swapbits(vec &a, vec &b)
    {
        if constexpr (d == 4) {
            const vec high = vsliq_n_u8(a, b, 4);
            b = vsriq_n_u8(b, a, 4);
            a = high;
        } else {
            const vec low = vdupq_n_u8(d == 1 ? 0x55 : 0x33);
            const vec high = vbslq_u8(low, a, vshlq_n_u8(b, d));
            b = vbslq_u8(low, vshrq_n_u8(a, d), b);
            a = high;
        }
    }
};

using neonform = network::form<neonops>;

} // namespace

// Each all in one function of straight-line code, as llvm-mca measures it.
__attribute__((flatten)) void neontranspose512(const std::uint8_t *elements, std::uint8_t *planes,
                                               std::size_t stride)
{
    neonform::transposekernel<2, 256>(elements, planes, stride);
}

__attribute__((flatten)) void neonuntranspose512(const std::uint8_t *planes, std::size_t stride,
                                                 std::uint8_t *elements)
{
    neonform::untransposekernel<2, 256>(planes, stride, elements);
}

__attribute__((flatten)) void neontranspose512w4(const std::uint8_t *elements, std::uint8_t *planes,
                                                 std::size_t stride)
{
    neonform::transposekernel<4, 128>(elements, planes, stride);
}

__attribute__((flatten)) void neonuntranspose512w4(const std::uint8_t *planes, std::size_t stride,
                                                   std::uint8_t *elements)
{
    neonform::untransposekernel<4, 128>(planes, stride, elements);
}

__attribute__((flatten)) void neontranspose1024w8(const std::uint8_t *elements,
                                                  std::uint8_t *planes, std::size_t stride)
{
    neonform::transposekernel<8, 128>(elements, planes, stride);
}

__attribute__((flatten)) void neonuntranspose1024w8(const std::uint8_t *planes, std::size_t stride,
                                                    std::uint8_t *elements)
{
    neonform::untransposekernel<8, 128>(planes, stride, elements);
}

BITPLANES_METHOD(neon, neonform)

} // namespace bitplanes
