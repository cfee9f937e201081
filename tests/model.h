// An independent model of the program, written bit by bit from the plane
// layout, with none of the kernel's vector steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sets, for every bit k of byte b of element n of input (little-endian 16-bit
// elements), bit n % 8 of byte n / 8 of plane 8b + k. planes holds 16 planes of
// elements / 8 bytes and must start zeroed.
void modelplanes(const std::uint8_t *input, std::size_t elements, std::uint8_t *planes);

// Values in lowercase hexadecimal without leading zeros, joined by commas, and
// a newline.
std::string hexline(const std::uint8_t *values, std::size_t count);

// The whole text the program prints for a 512-byte input.
std::string modeltext(const std::uint8_t *input512);
