// The stepped kernel, which reports every instruction it runs to reportstep:
// for the explorer and the figures, which define it. Apart from the program's
// kernels, so that what links them needs no reportstep.
#include "transposeblock16.h"

template void transposeblock16<stepped>(const std::uint8_t *, unsigned, std::uint8_t *, bytevec8,
                                        bytevec8);
