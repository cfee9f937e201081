// Built for AVX-512 with VBMI and GFNI on its own, so that nothing else is:
// callers run it only where gfniavx512lacks() says the processor lacks
// nothing.
#include "gfni.h"
#include "gfniops.h"
#include "references.h"

void gfnitranspose512(const std::uint8_t *input, std::uint8_t *planes)
{
    gfni::zmm::transpose512<gfniops::avx512>(input, planes);
}
