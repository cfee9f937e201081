// The traced kernel, which the program runs, and the untraced one, which the
// tests and benchmarks run: the two forms whose machine code is checked.
#include "transposeblock16.h"

template void transposeblock16<traced>(const std::uint8_t *, unsigned, std::uint8_t *, bytevec8,
                                       bytevec8);
template void transposeblock16<untraced>(const std::uint8_t *, unsigned, std::uint8_t *, bytevec8,
                                         bytevec8);
