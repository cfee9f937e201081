// The library's inside: the methods that transpose whole blocks of elements,
// and the calls that run one of them. Everything here is in namespace
// bitplanes, so that a program linking the static library meets no other
// name of ours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitplanes {

// One way to transpose: block elements (a multiple of 8) at a time, blocks
// blocks of them, every block's planes at byte block / 8 further on in each
// plane of stride bytes. The elements and planes of the block's range only
// are read and written.
struct method {
    const char *name;
    std::size_t block;
    void (*transpose)(const std::uint8_t *elements, std::size_t blocks, std::size_t width,
                      std::uint8_t *planes, std::size_t stride);
    void (*untranspose)(const std::uint8_t *planes, std::size_t stride, std::size_t blocks,
                        std::size_t width, std::uint8_t *elements);
};

// The scalar transposition of elements first to count - 1 (first a multiple
// of 8), bit by bit: the tail after a method's last block, and the method of
// last resort.
void scalartranspose(const std::uint8_t *elements, std::size_t first, std::size_t count,
                     std::size_t width, std::uint8_t *planes, std::size_t stride);
void scalaruntranspose(const std::uint8_t *planes, std::size_t stride, std::size_t first,
                       std::size_t count, std::size_t width, std::uint8_t *elements);

// The methods this build has.
const method &portablemethod();

// The method chosen for this processor: the first it runs of the fastest.
const method &chosen();

// bitplanes_transpose and bitplanes_untranspose with the method m, which the
// processor must run: the tests run every method through these.
int transposewith(const method &m, const void *elements, std::size_t count, std::size_t width,
                  void *planes, std::size_t size);
int untransposewith(const method &m, const void *planes, std::size_t size, std::size_t count,
                    std::size_t width, void *elements);

} // namespace bitplanes
