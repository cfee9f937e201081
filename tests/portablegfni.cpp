/*
 * Instantiates the library's zmm and ymm forms with portable operations as their template
 * argument, and hands each out as a constant method whose processor check is runsalways.
 */
#include "portablegfni.h"

#include "blocks.h"
#include "gfniops.h"
#include "gfniymm.h"
#include "gfnizmm.h"

const bitplanes::method &portablegfniavx512()
{
    // Static and constexpr: built at compile time, so the returned reference stays valid for the
    // whole run and needs no initialisation order.
    static constexpr bitplanes::method m =
        bitplanes::blocks::makemethod<bitplanes::gfni::zmm::form<bitplanes::gfniops::portable512>>(
            "portable-gfni-avx512", bitplanes::runsalways, "nothing");
    return m;
}
const bitplanes::method &portablegfniavx2()
{
    static constexpr bitplanes::method m =
        bitplanes::blocks::makemethod<bitplanes::gfni::ymm::form<bitplanes::gfniops::portable256>>(
            "portable-gfni-avx2", bitplanes::runsalways, "nothing");
    return m;
}
