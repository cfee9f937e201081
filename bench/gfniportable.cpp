// The GFNI transpositions on the portable definitions of their instructions:
// slow, but they run on every processor, where the tests prove every step of
// the method that the native forms run.
#include "gfni.h"
#include "gfniops.h"
#include "references.h"

void gfniportabletranspose512(const std::uint8_t *input, std::uint8_t *planes)
{
    gfni::zmm::transpose512<gfniops::portable512>(input, planes);
}

void gfniavx2portabletranspose512(const std::uint8_t *input, std::uint8_t *planes)
{
    gfni::ymm::transpose512<gfniops::portable256>(input, planes);
}
