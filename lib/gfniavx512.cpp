// GFNI on AVX-512 with VBMI, built for them on its own, so that nothing else
// is: the method runs only where runsgfniavx512() says the processor has them.
#include "blocks.h"
#include "gfniops.h"
#include "gfnizmm.h"
#include "method.h"

namespace bitplanes {

using avx512form = gfni::zmm::form<gfniops::avx512>;

void gfniavx512transpose1024(const std::uint8_t *elements, std::uint8_t *planes, std::size_t stride)
{
    avx512form::forward<2, false>(elements, 0, planes, stride);
    avx512form::forward<2, false>(elements, 1, planes + 8 * stride, stride);
}

void gfniavx512untranspose1024(const std::uint8_t *planes, std::size_t stride,
                               std::uint8_t *elements)
{
    alignas(64) std::uint8_t streams[1024];
    avx512form::backward<2, false>(planes, stride, streams, 64);
    avx512form::backward<2, false>(planes + 8 * stride, stride, streams + 512, 64);
    for (std::size_t m = 0; m < 8; ++m) {
        avx512form::merge<2, false>(streams + 64 * m, 512, elements + 128 * m);
    }
}

BITPLANES_METHOD(gfniavx512, avx512form)

} // namespace bitplanes
