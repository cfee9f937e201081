// Built for AVX-512 with VBMI and GFNI, like the transposition on them; the
// table is constant, so that nothing here runs before a test has asked the
// processor.
#include "gfniops.h"
#include "x86instructions.h"

constinit const zmminstructions avx512instructions =
    zmminstructionsof<bitplanes::gfniops::avx512>();
