// GFNI on AVX2, built for them on its own, so that nothing else is: the
// method runs only where hasgfniavx2() says the processor has both.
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
        gfniavx2transpose512(elements, planes, bstride, kstride);
    }
    static void inverse(const std::uint8_t *planes, std::size_t bstride, std::size_t kstride,
                        std::uint8_t *elements)
    {
        gfniavx2untranspose512(planes, bstride, kstride, elements);
    }
};

} // namespace

void gfniavx2transpose512(const std::uint8_t *elements, std::uint8_t *planes, std::size_t bstride,
                          std::size_t kstride)
{
    gfni::ymm::forward<gfniops::avx2>(elements, planes, bstride, kstride);
}

void gfniavx2untranspose512(const std::uint8_t *planes, std::size_t bstride, std::size_t kstride,
                            std::uint8_t *elements)
{
    gfni::ymm::inverse<gfniops::avx2>(planes, bstride, kstride, elements);
}

constinit const method gfniavx2method =
    blocks::makemethod<kernel>("gfni-avx2", hasgfniavx2, "GFNI and AVX2");

} // namespace bitplanes
