#include "portablegfni.h"

#include "blocks.h"
#include "gfni.h"
#include "gfniops.h"

namespace {

struct zmmkernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes, std::size_t bstride,
                        std::size_t kstride)
    {
        bitplanes::gfni::zmm::forward<bitplanes::gfniops::portable512>(elements, planes, bstride,
                                                                       kstride);
    }
    static void inverse(const std::uint8_t *planes, std::size_t bstride, std::size_t kstride,
                        std::uint8_t *elements)
    {
        bitplanes::gfni::zmm::inverse<bitplanes::gfniops::portable512>(planes, bstride, kstride,
                                                                       elements);
    }
};

struct ymmkernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes, std::size_t bstride,
                        std::size_t kstride)
    {
        bitplanes::gfni::ymm::forward<bitplanes::gfniops::portable256>(elements, planes, bstride,
                                                                       kstride);
    }
    static void inverse(const std::uint8_t *planes, std::size_t bstride, std::size_t kstride,
                        std::uint8_t *elements)
    {
        bitplanes::gfni::ymm::inverse<bitplanes::gfniops::portable256>(planes, bstride, kstride,
                                                                       elements);
    }
};

} // namespace

constinit const bitplanes::method portablegfniavx512 = bitplanes::blocks::makemethod<zmmkernel>(
    "portable-gfni-avx512", bitplanes::runsalways, "nothing");
constinit const bitplanes::method portablegfniavx2 = bitplanes::blocks::makemethod<ymmkernel>(
    "portable-gfni-avx2", bitplanes::runsalways, "nothing");
