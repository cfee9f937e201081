// The program's two line formats: a byte vector as eight values, and 16 bytes
// of memory as one row. Values are lowercase hexadecimal without leading
// zeros, separated by commas.
#pragma once

#include "bytevec8.h"

#include <cstdint>
#include <cstdio>

// Prints lanes 0 to 7 of v as one eight-value line. Inline, since it is
// written for whichever byte-vector layer the including code is built on.
inline void printvec8(bytevec8 v)
{
    std::printf("%x,%x,%x,%x,%x,%x,%x,%x\n", getlanevec8<0>(v), getlanevec8<1>(v),
                getlanevec8<2>(v), getlanevec8<3>(v), getlanevec8<4>(v), getlanevec8<5>(v),
                getlanevec8<6>(v), getlanevec8<7>(v));
}

// Prints p[0] to p[15] as one row line; returns what printf returns.
int printmem16(const std::uint8_t *p);
