// GFNI on AVX-512 with VBMI, built for them on its own, so that nothing else
// is: the method runs only where hasgfniavx512() says the processor has them.
#include "blocks.h"
#include "gfni.h"
#include "gfniops.h"
#include "method.h"

namespace bitplanes {
namespace {

struct kernel {
    static constexpr std::size_t count = 512;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        gfniavx512transpose1024(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        gfniavx512untranspose1024(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

void gfniavx512transpose1024(const std::uint8_t *elements, std::uint8_t *planes0,
                             std::size_t stride0, std::uint8_t *planes1, std::size_t stride1)
{
    gfni::zmm::forward<gfniops::avx512>(elements, planes0, stride0, planes1, stride1);
}

void gfniavx512untranspose1024(const std::uint8_t *planes0, std::size_t stride0,
                               const std::uint8_t *planes1, std::size_t stride1,
                               std::uint8_t *elements)
{
    gfni::zmm::inverse<gfniops::avx512>(planes0, stride0, planes1, stride1, elements);
}

const method &gfniavx512method()
{
    static constexpr method m =
        blocks::makemethod<kernel>("gfni-avx512", hasgfniavx512, "GFNI and AVX-512 VBMI");
    return m;
}

} // namespace bitplanes
