// Bit-plane transpose of 16-bit little-endian elements, one block of 16
// elements at a time.
//
// The plane buffer holds 16 planes of 32 bytes: plane 8b + k collects bit k of
// byte b of every element, and the bit of element n is bit n % 8 of byte n / 8
// of its plane. Block j (elements 16j to 16j+15) fills bytes 2j and 2j+1 of
// every plane.
#pragma once

#include "bytevec8.h"

#include <cstdint>

// The bytes of the lane-shift vector: lane i holds i, the bit each lane's bit
// 0 moves to.
alignas(16) inline constexpr std::uint8_t laneshiftbytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Whether the kernel prints its trace. The untraced form has no trace code
// at all; both forms compute and store the same bytes.
enum tracemode { traced, untraced };

// Returns a vector whose every lane holds the gathered byte of v: bit i of that
// byte is bit 0 of lane i of v. onemask holds 1 in every lane, laneshift holds
// i in lane i.
inline bytevec8 gatherlsb8(bytevec8 v, bytevec8 onemask, bytevec8 laneshift)
{
    // Lane i keeps its bit 0 and moves it to bit i; three pairwise adds then
    // sum all eight lanes into every lane. The bits are distinct, so the sum
    // is their OR and never carries.
    bytevec8 s = shlvec8(andvec8(v, onemask), laneshift);
    s = paddvec8(s, s);
    s = paddvec8(s, s);
    return paddvec8(s, s);
}

// Transposes the 32 bytes at block (block index j, 0 to 15) into the 512-byte
// plane buffer, writing its 32 bytes there and, when traced, printing the
// block's 37 trace lines.
template <tracemode mode = traced>
void transposeblock16(const std::uint8_t *block, unsigned j, std::uint8_t *planes, bytevec8 onemask,
                      bytevec8 laneshift);
