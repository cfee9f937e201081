/*
 * Works out bit planes of two-byte elements one bit at a time and writes them, with intermediate
 * vectors, as lines of hex. modeltext fills the planes through modelplanes first, since the lines
 * for each 32-byte block read from them, and ends with the planes themselves.
 */
#include "model.h"

#include <cstdio>

// Only sets bits, so planes must arrive zeroed, and elements must be a multiple of 8, as the
// division drops a remainder. With 256 elements, bit 3 of byte 1 of element 10 goes to plane 11,
// byte 11 * 32 + 1 = 353, bit 2.
void modelplanes(const std::uint8_t *input, std::size_t elements, std::uint8_t *planes)
{
    const std::size_t planebytes = elements / 8;
    for (std::size_t n = 0; n < elements; ++n) {
        for (unsigned b = 0; b < 2; ++b) {
            for (unsigned k = 0; k < 8; ++k) {
                if ((input[2 * n + b] >> k) & 1U) {
                    planes[(8 * b + k) * planebytes + n / 8] |=
                        static_cast<std::uint8_t>(1U << (n % 8));
                }
            }
        }
    }
}

std::string hexline(const std::uint8_t *values, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[4];
        (void)std::snprintf(digits, sizeof digits, "%x", unsigned{values[i]});
        line += i == 0 ? "" : ",";
        line += digits;
    }
    return line + "\n";
}

namespace {

std::string repeated8(std::uint8_t value)
{
    const std::uint8_t values[8] = {value, value, value, value, value, value, value, value};
    return hexline(values, 8);
}

} // namespace

std::string modeltext(const std::uint8_t *input512)
{
    std::uint8_t planes[512] = {};
    modelplanes(input512, 256, planes);

    std::string text;
    for (unsigned j = 0; j < 16; ++j) {
        const std::uint8_t *block = input512 + 32 * j;
        // Byte b of elements 0-7 of the block, then of elements 8-15.
        for (unsigned half : {0U, 1U}) {
            for (unsigned b : {0U, 1U}) {
                std::uint8_t lanes[8];
                for (unsigned i = 0; i < 8; ++i) {
                    lanes[i] = block[16 * half + 2 * i + b];
                }
                text += hexline(lanes, 8);
            }
        }
        text += "\n";
        // Pass k gathers what the planes of bit k hold at the block's columns.
        for (unsigned k = 0; k < 8; ++k) {
            // Block j holds elements 16j to 16j + 15, which are bytes 2j and 2j + 1 of each
            // 32-byte plane.
            text += "lo[0] = " + repeated8(planes[32 * k + 2 * j]);
            text += "lo[1] = " + repeated8(planes[32 * (8 + k) + 2 * j]);
            text += "hi[0] = " + repeated8(planes[32 * k + 2 * j + 1]);
            text += "hi[1] = " + repeated8(planes[32 * (8 + k) + 2 * j + 1]);
        }
    }
    // Two lines a plane.
    for (unsigned r = 0; r < 32; ++r) {
        text += hexline(planes + 16 * r, 16);
    }
    return text;
}
