#include "portablegfni.h"

#include "blocks.h"
#include "gfni.h"
#include "gfniops.h"
#include "legacy.h"

namespace {

struct ymmkernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        bitplanes::gfni::ymm::forward<bitplanes::gfniops::portable256>(elements, planes0, stride0,
                                                                       planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        bitplanes::gfni::ymm::inverse<bitplanes::gfniops::portable256>(planes0, stride0, planes1,
                                                                       stride1, elements);
    }
};

} // namespace

const bitplanes::method &portablegfniavx512()
{
    static constexpr bitplanes::method m =
        bitplanes::blocks::makemethod<bitplanes::gfni::zmm::form<bitplanes::gfniops::portable512>>(
            "portable-gfni-avx512", bitplanes::runsalways, "nothing");
    return m;
}
const bitplanes::method &portablegfniavx2()
{
    static constexpr bitplanes::method m = bitplanes::legacy::makemethod<ymmkernel>(
        "portable-gfni-avx2", bitplanes::runsalways, "nothing");
    return m;
}
