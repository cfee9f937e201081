// The scalar transposition, bit by bit, and the portable method built on it.
#include "method.h"

namespace bitplanes {

// Goes plane by plane, gathering bit c of byte b from eight elements at a time. Each plane byte is
// stored whole, not merged with what was there, so a first that is not a multiple of 8 would wipe
// the bits of the elements before it.
void scalartranspose(const std::uint8_t *elements, std::size_t first, std::size_t count,
                     std::size_t width, std::uint8_t *planes, std::size_t stride)
{
    for (std::size_t b = 0; b < width; ++b) {
        for (unsigned c = 0; c < 8; ++c) {
            std::uint8_t *plane = planes + (8 * b + c) * stride;
            for (std::size_t i = first; i < count; i += 8) {
                unsigned byte = 0;
                // With count 11 and i = 8, n stops after 2, so bits 3 to 7 of the last byte stay
                // zero.
                for (std::size_t n = 0; n < 8 && i + n < count; ++n) {
                    byte |= ((elements[(i + n) * width + b] >> c) & 1U) << n;
                }
                plane[i / 8] = static_cast<std::uint8_t>(byte);
            }
        }
    }
}

void scalaruntranspose(const std::uint8_t *planes, std::size_t stride, std::size_t first,
                       std::size_t count, std::size_t width, std::uint8_t *elements)
{
    for (std::size_t i = first; i < count; ++i) {
        for (std::size_t b = 0; b < width; ++b) {
            unsigned byte = 0;
            for (unsigned c = 0; c < 8; ++c) {
                // For width 2, bit 3 of byte 1 of element 13 is in plane 11, at bit 5 of byte 1.
                byte |= ((unsigned{planes[(8 * b + c) * stride + i / 8]} >> (i % 8)) & 1U) << c;
            }
            elements[i * width + b] = static_cast<std::uint8_t>(byte);
        }
    }
}

namespace {

void portabletranspose(const std::uint8_t *elements, std::size_t blocks, std::size_t width,
                       std::uint8_t *planes, std::size_t stride)
{
    scalartranspose(elements, 0, 8 * blocks, width, planes, stride);
}

void portableuntranspose(const std::uint8_t *planes, std::size_t stride, std::size_t blocks,
                         std::size_t width, std::uint8_t *elements)
{
    scalaruntranspose(planes, stride, 0, 8 * blocks, width, elements);
}

} // namespace

const method &portablemethod()
{
    // Eight elements are the smallest block that fills whole plane bytes.
    static constexpr method portable = {"portable", 8, portabletranspose, portableuntranspose};
    return portable;
}

} // namespace bitplanes
