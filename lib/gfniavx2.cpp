// GFNI on AVX2, built for them on its own, so that nothing else is: the
// method runs only where runsgfniavx2() says the processor has both.
#include "blocks.h"
#include "gfniops.h"
#include "gfniymm.h"
#include "method.h"

namespace bitplanes {

using avx2form = gfni::ymm::form<gfniops::avx2>;

void gfniavx2transpose512(const std::uint8_t *elements, std::uint8_t *planes, std::size_t stride)
{
    avx2form::transposekernel(elements, planes, stride);
}

BITPLANES_METHOD(gfniavx2, avx2form)

} // namespace bitplanes
