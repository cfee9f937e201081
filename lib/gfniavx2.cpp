// GFNI on AVX2, built for them on its own, so that nothing else is: the
// method runs only where hasgfniavx2() says the processor has both.
#include "gfni.h"
#include "gfniops.h"
#include "legacy.h"
#include "method.h"

namespace bitplanes {
namespace {

struct kernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        gfniavx2transpose512(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        gfniavx2untranspose512(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

void gfniavx2transpose512(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                          std::uint8_t *planes1, std::size_t stride1)
{
    gfni::ymm::forward<gfniops::avx2>(elements, planes0, stride0, planes1, stride1);
}

void gfniavx2untranspose512(const std::uint8_t *planes0, std::size_t stride0,
                            const std::uint8_t *planes1, std::size_t stride1,
                            std::uint8_t *elements)
{
    gfni::ymm::inverse<gfniops::avx2>(planes0, stride0, planes1, stride1, elements);
}

const method &gfniavx2method()
{
    static constexpr method m =
        legacy::makemethod<kernel>("gfni-avx2", hasgfniavx2, "GFNI and AVX2");
    return m;
}

} // namespace bitplanes
