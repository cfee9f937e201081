// Built for AVX2 with GFNI on its own, so that nothing else is: callers run
// it only where gfniavx2lacks() says the processor lacks nothing.
#include "gfni.h"
#include "gfniops.h"
#include "references.h"

void gfniavx2transpose512(const std::uint8_t *input, std::uint8_t *planes)
{
    gfni::ymm::transpose512<gfniops::avx2>(input, planes);
}
