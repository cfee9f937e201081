// The transposition with GFNI, both ways, written once for the portable
// definitions of its instructions and for their intrinsics.
//
// gf2p8affineqb multiplies each byte x of its first operand by the 8x8 bit
// matrix in the same 64-bit lane of its second: bit i of the result is the
// parity of x AND byte 7 - i of the lane. Given data as the matrix and the
// unit byte 1 << c as x, bit i of the result is bit c of byte 7 - i of the
// lane: a column of the lane's 8x8 bits, read in one instruction. If byte
// 7 - i holds byte b of element 8m + i, for i = 0 to 7, that column is byte m
// of plane 8b + c. Byte permutes put eight elements' bytes in each lane
// before, and move the plane bytes to their places after.
//
// The way back is the same instruction: if byte 7 - c of a lane holds byte m
// of plane 8b + c, for c = 0 to 7, column j is byte b of element 8m + j.
//
// Two forms. On AVX-512 with VBMI (gfnizmm.h), eight registers of 64 bytes
// hold a byte of 512 elements, and vpermt2b permutes bytes across two whole
// registers. On AVX2 (gfniymm.h, processors with GFNI but not AVX-512), byte
// shuffles stay within 16-byte lanes, and the plane bytes are brought
// together by the network's rounds of interleaves instead (network.h).
//
// Every function here takes its ops as a template argument, and ops lives in
// the unnamed namespace of the file built for its instructions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bitplanes::gfni {

// Byte j of a 64-bit lane of the first operand picks column column(j) of
// the lane's matrix: unit bytes 1 << column(j), repeated in every lane.
template <std::size_t n, class F>
constexpr std::array<std::uint8_t, n> unitbytes(F column)
{
    std::array<std::uint8_t, n> r{};
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = static_cast<std::uint8_t>(1U << column(static_cast<int>(i % 8)));
    }
    return r;
}

} // namespace bitplanes::gfni
