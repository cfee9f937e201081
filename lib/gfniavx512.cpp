// GFNI on AVX-512 with VBMI, built for them on its own, so that nothing else
// is: the method runs only where hasgfniavx512() says the processor has them.
#include "blocks.h"
#include "gfni.h"
#include "gfniops.h"
#include "method.h"

namespace bitplanes {
namespace {

struct kernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes, std::size_t bstride,
                        std::size_t kstride)
    {
        gfniavx512transpose512(elements, planes, bstride, kstride);
    }
    static void inverse(const std::uint8_t *planes, std::size_t bstride, std::size_t kstride,
                        std::uint8_t *elements)
    {
        gfniavx512untranspose512(planes, bstride, kstride, elements);
    }
};

} // namespace

void gfniavx512transpose512(const std::uint8_t *elements, std::uint8_t *planes, std::size_t bstride,
                            std::size_t kstride)
{
    gfni::zmm::forward<gfniops::avx512>(elements, planes, bstride, kstride);
}

void gfniavx512untranspose512(const std::uint8_t *planes, std::size_t bstride, std::size_t kstride,
                              std::uint8_t *elements)
{
    gfni::zmm::inverse<gfniops::avx512>(planes, bstride, kstride, elements);
}

constinit const method gfniavx512method =
    blocks::makemethod<kernel>("gfni-avx512", hasgfniavx512, "GFNI and AVX-512 VBMI");

} // namespace bitplanes
