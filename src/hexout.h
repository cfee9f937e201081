// The program's two line formats: a byte vector as eight values, and 16 bytes
// of memory as one row. Values are lowercase hexadecimal without leading
// zeros, separated by commas.
#pragma once

#include "bytevec8.h"

#include <cstdint>

// Prints lanes 0 to 7 of v as one eight-value line.
void printvec8(bytevec8 v);

// Prints p[0] to p[15] as one row line; returns what printf returns.
int printmem16(const std::uint8_t *p);
