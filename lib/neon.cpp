// The network on NEON, with vzip for the interleaves. On 32-bit ARM this file
// alone is built for NEON, and the method runs only where hasneon() says the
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
    static constexpr std::size_t wholewidth = 8;
    static vec load(const std::uint8_t *p) { return vld1q_u8(p); }
    static vec loadlanes(const std::uint8_t *p, std::size_t /*pitch*/) { return vld1q_u8(p); }
    static void store(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    static void storent(std::uint8_t *p, vec v) { vst1q_u8(p, v); }
    static void fence() {}
    static vec ziplo(vec a, vec b) { return vzipq_u8(a, b).val[0]; }
    static vec ziphi(vec a, vec b) { return vzipq_u8(a, b).val[1]; }
    static vec unziplo(vec a, vec b) { return vuzpq_u8(a, b).val[0]; }
    static vec unziphi(vec a, vec b) { return vuzpq_u8(a, b).val[1]; }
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

#if defined(__aarch64__)
const method &neonmethod()
{
    static constexpr method m =
        blocks::makemethod<neonform>("neon", runsalways, "Advanced SIMD, which every AArch64 has");
    return m;
}
#else
const method &neonmethod()
{
    static constexpr method m = blocks::makemethod<neonform>("neon", hasneon, "NEON");
    return m;
}
#endif

} // namespace bitplanes
