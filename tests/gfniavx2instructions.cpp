// Built for AVX2 with GFNI, like the transposition on them; the table is
// constant, so that nothing here runs before a test has asked the processor.
#include "gfniops.h"
#include "x86instructions.h"

constinit const ymminstructions avx2instructions = ymminstructionsof<bitplanes::gfniops::avx2>();
