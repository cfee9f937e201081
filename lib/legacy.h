// A method made of a kernel that transposes a fixed number of 16-bit
// elements: every width is brought to 16-bit elements on the way in and out.
//
// Width 2 is the kernel's own. Width 1: the two halves of a block,
// interleaved byte by byte, are 16-bit elements whose low bytes are the
// first half and whose high bytes are the second, so that their planes
// 8b + k are plane k's bytes for half b. Widths 4 and 8: word h (bytes 2h
// and 2h + 1) of every element, gathered, are the 16-bit elements whose
// planes are planes 16h to 16h + 15.
//
// Everything here is a template of the kernel, which each method's file
// declares in an unnamed namespace of its own: each file's copy is then
// built for that file's instructions alone, and the linker never takes the
// copy of a file built for AVX2, say, where the baseline's was called for.
#pragma once

#include "method.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bitplanes::legacy {

// kernel provides count, its 16-bit elements (a multiple of 16), and
// forward(elements, planes0, stride0, planes1, stride1) and
// inverse(planes0, stride0, planes1, stride1, elements), which transpose
// count 16-bit elements, plane row 8b + k (bit k of byte b, count / 8
// bytes) at planesb + k * strideb.

// Whether the planes' rows start in so few sets of a first-level cache of
// 64 sets of 64-byte lines (32 KiB of 8 ways, 48 KiB of 12, as most are)
// that more than 8 share a set: as they do where the planes are a power of
// two apart. The lines a block writes in each then evict one another
// before they are whole, or before the next block reads the rest of them.
template <class kernel>
bool crowded(std::size_t stride, std::size_t planes)
{
    if (stride * planes <= 4096) {
        return false;
    }
    unsigned inset[64] = {};
    for (std::size_t p = 0; p < planes; ++p) {
        if (++inset[p * stride / 64 % 64] > 8) {
            return true;
        }
    }
    return false;
}

// A block's 8 rows of one byte between their place, stride apart, and a
// waiting room of rows side by side (2 * count / 8 bytes each).
template <class kernel>
void placerows(const std::uint8_t *__restrict waiting, std::uint8_t *__restrict planes,
               std::size_t stride)
{
    constexpr std::size_t row = 2 * kernel::count / 8;
    for (std::size_t k = 0; k < 8; ++k) {
        std::memcpy(planes + k * stride, waiting + k * row, row);
    }
}

template <class kernel>
void fetchrows(const std::uint8_t *__restrict planes, std::size_t stride,
               std::uint8_t *__restrict waiting)
{
    constexpr std::size_t row = 2 * kernel::count / 8;
    for (std::size_t k = 0; k < 8; ++k) {
        std::memcpy(waiting + k * row, planes + k * stride, row);
    }
}

// The two halves of 2 * count bytes, interleaved: byte i, then byte count + i.
template <class kernel>
void interleave(const std::uint8_t *__restrict bytes, std::uint8_t *__restrict words)
{
    for (std::size_t i = 0; i < kernel::count; ++i) {
        words[2 * i] = bytes[i];
        words[2 * i + 1] = bytes[kernel::count + i];
    }
}

template <class kernel>
void deinterleave(const std::uint8_t *__restrict words, std::uint8_t *__restrict bytes)
{
    for (std::size_t i = 0; i < kernel::count; ++i) {
        bytes[i] = words[2 * i];
        bytes[kernel::count + i] = words[2 * i + 1];
    }
}

// Word h of count elements of width bytes, at words + 2 * count * h.
template <class kernel, std::size_t width>
void gatherwords(const std::uint8_t *__restrict elements, std::uint8_t *__restrict words)
{
    for (std::size_t i = 0; i < kernel::count; ++i) {
        for (std::size_t h = 0; h < width / 2; ++h) {
            std::memcpy(words + 2 * kernel::count * h + 2 * i, elements + width * i + 2 * h, 2);
        }
    }
}

template <class kernel, std::size_t width>
void scatterwords(const std::uint8_t *__restrict words, std::uint8_t *__restrict elements)
{
    for (std::size_t i = 0; i < kernel::count; ++i) {
        for (std::size_t h = 0; h < width / 2; ++h) {
            std::memcpy(elements + width * i + 2 * h, words + 2 * kernel::count * h + 2 * i, 2);
        }
    }
}

// A block is 2 * count elements, whatever their width. For 16-bit elements
// whose planes crowd the cache, a block's rows of byte 1 wait in rows of
// their own and are placed as the next block is transposed: so that the
// lines written at once are those of 8 planes in one set, not 16.
template <class kernel, std::size_t width>
void transposewidth(const std::uint8_t *elements, std::size_t blocks, std::uint8_t *planes,
                    std::size_t stride)
{
    constexpr std::size_t n = kernel::count;
    constexpr std::size_t row = n / 8;
    alignas(64) std::uint8_t words[width == 1 ? 2 * n : n * width];
    alignas(64) std::uint8_t waiting[2][8 * 2 * row];
    const bool wait = width == 2 && crowded<kernel>(stride, 16);
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::uint8_t *e = elements + 2 * n * width * k;
        std::uint8_t *p = planes + 2 * row * k;
        if constexpr (width == 1) {
            interleave<kernel>(e, words);
            kernel::forward(words, p, stride, p + row, stride);
        } else if constexpr (width == 2) {
            if (wait) {
                std::uint8_t *w = waiting[k % 2];
                kernel::forward(e, p, stride, w, 2 * row);
                kernel::forward(e + 2 * n, p + row, stride, w + row, 2 * row);
                if (k != 0) {
                    placerows<kernel>(waiting[(k - 1) % 2], p - 2 * row + 8 * stride, stride);
                }
            } else {
                kernel::forward(e, p, stride, p + 8 * stride, stride);
                kernel::forward(e + 2 * n, p + row, stride, p + row + 8 * stride, stride);
            }
        } else {
            for (std::size_t half = 0; half < 2; ++half) {
                gatherwords<kernel, width>(e + n * width * half, words);
                for (std::size_t h = 0; h < width / 2; ++h) {
                    std::uint8_t *rows = p + row * half + 16 * stride * h;
                    kernel::forward(words + 2 * n * h, rows, stride, rows + 8 * stride, stride);
                }
            }
        }
    }
    if (wait && blocks != 0) {
        placerows<kernel>(waiting[(blocks - 1) % 2], planes + 2 * row * (blocks - 1) + 8 * stride,
                          stride);
    }
}

// Back: where the planes crowd the cache, a block's rows of byte 1 are
// fetched into rows of their own as the block before is transposed.
template <class kernel, std::size_t width>
void untransposewidth(const std::uint8_t *planes, std::size_t stride, std::size_t blocks,
                      std::uint8_t *elements)
{
    constexpr std::size_t n = kernel::count;
    constexpr std::size_t row = n / 8;
    alignas(64) std::uint8_t words[width == 1 ? 2 * n : n * width];
    alignas(64) std::uint8_t waiting[2][8 * 2 * row];
    const bool wait = width == 2 && crowded<kernel>(stride, 16);
    if (wait && blocks != 0) {
        fetchrows<kernel>(planes + 8 * stride, stride, waiting[0]);
    }
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::uint8_t *p = planes + 2 * row * k;
        std::uint8_t *e = elements + 2 * n * width * k;
        if constexpr (width == 1) {
            kernel::inverse(p, stride, p + row, stride, words);
            deinterleave<kernel>(words, e);
        } else if constexpr (width == 2) {
            if (wait) {
                if (k + 1 != blocks) {
                    fetchrows<kernel>(p + 2 * row + 8 * stride, stride, waiting[(k + 1) % 2]);
                }
                const std::uint8_t *w = waiting[k % 2];
                kernel::inverse(p, stride, w, 2 * row, e);
                kernel::inverse(p + row, stride, w + row, 2 * row, e + 2 * n);
            } else {
                kernel::inverse(p, stride, p + 8 * stride, stride, e);
                kernel::inverse(p + row, stride, p + row + 8 * stride, stride, e + 2 * n);
            }
        } else {
            for (std::size_t half = 0; half < 2; ++half) {
                for (std::size_t h = 0; h < width / 2; ++h) {
                    const std::uint8_t *rows = p + row * half + 16 * stride * h;
                    kernel::inverse(rows, stride, rows + 8 * stride, stride, words + 2 * n * h);
                }
                scatterwords<kernel, width>(words, e + n * width * half);
            }
        }
    }
}

template <class kernel>
void transpose(const std::uint8_t *elements, std::size_t blocks, std::size_t width,
               std::uint8_t *planes, std::size_t stride)
{
    switch (width) {
    case 1:
        transposewidth<kernel, 1>(elements, blocks, planes, stride);
        break;
    case 2:
        transposewidth<kernel, 2>(elements, blocks, planes, stride);
        break;
    case 4:
        transposewidth<kernel, 4>(elements, blocks, planes, stride);
        break;
    default:
        transposewidth<kernel, 8>(elements, blocks, planes, stride);
        break;
    }
}

template <class kernel>
void untranspose(const std::uint8_t *planes, std::size_t stride, std::size_t blocks,
                 std::size_t width, std::uint8_t *elements)
{
    switch (width) {
    case 1:
        untransposewidth<kernel, 1>(planes, stride, blocks, elements);
        break;
    case 2:
        untransposewidth<kernel, 2>(planes, stride, blocks, elements);
        break;
    case 4:
        untransposewidth<kernel, 4>(planes, stride, blocks, elements);
        break;
    default:
        untransposewidth<kernel, 8>(planes, stride, blocks, elements);
        break;
    }
}

// The largest block of any kernel: a tail is padded to a whole block.
inline constexpr std::size_t maxblock = 1024;

// The elements after the last whole block, padded with zeros to a block and
// transposed into planes of their own; of those, only the tail's bytes are
// copied out.
template <class kernel>
void transposetail(const std::uint8_t *elements, std::size_t count, std::size_t width,
                   std::uint8_t *planes, std::size_t stride)
{
    constexpr std::size_t block = 2 * kernel::count;
    const std::size_t first = count / block * block;
    const std::size_t row = block / 8;
    alignas(64) std::uint8_t padded[maxblock * 8];
    alignas(64) std::uint8_t rows[maxblock * 8];
    std::memcpy(padded, elements + first * width, (count - first) * width);
    std::memset(padded + (count - first) * width, 0, (block - (count - first)) * width);
    transpose<kernel>(padded, 1, width, rows, row);
    for (std::size_t p = 0; p < 8 * width; ++p) {
        std::memcpy(planes + p * stride + first / 8, rows + p * row, (count + 7) / 8 - first / 8);
    }
}

template <class kernel>
void untransposetail(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                     std::size_t width, std::uint8_t *elements)
{
    constexpr std::size_t block = 2 * kernel::count;
    const std::size_t first = count / block * block;
    const std::size_t row = block / 8;
    alignas(64) std::uint8_t rows[maxblock * 8];
    alignas(64) std::uint8_t padded[maxblock * 8];
    for (std::size_t p = 0; p < 8 * width; ++p) {
        std::memcpy(rows + p * row, planes + p * stride + first / 8, (count + 7) / 8 - first / 8);
        std::memset(rows + p * row + ((count + 7) / 8 - first / 8), 0,
                    row - ((count + 7) / 8 - first / 8));
    }
    untranspose<kernel>(rows, row, 1, width, padded);
    std::memcpy(elements + first * width, padded, (count - first) * width);
}

// Other widths, a word of 4, 2 or 1 bytes of 512 elements at a time.
template <class kernel>
void transposeall(const std::uint8_t *elements, std::size_t count, std::size_t width,
                  std::uint8_t *planes, std::size_t stride);
template <class kernel>
void untransposeall(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                    std::size_t width, std::uint8_t *elements);

template <class kernel>
void transposewords(const std::uint8_t *elements, std::size_t count, std::size_t width,
                    std::uint8_t *planes, std::size_t stride)
{
    const std::size_t unit = width % 4 == 0 ? 4 : width % 2 == 0 ? 2 : 1;
    alignas(64) std::uint8_t words[512 * 4];
    for (std::size_t first = 0; first < count; first += 512) {
        const std::size_t n = count - first < 512 ? count - first : 512;
        for (std::size_t j = 0; j < width / unit; ++j) {
            for (std::size_t i = 0; i < n; ++i) {
                std::memcpy(words + unit * i, elements + width * (first + i) + unit * j, unit);
            }
            transposeall<kernel>(words, n, unit, planes + 8 * unit * j * stride + first / 8,
                                 stride);
        }
    }
}

template <class kernel>
void untransposewords(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                      std::size_t width, std::uint8_t *elements)
{
    const std::size_t unit = width % 4 == 0 ? 4 : width % 2 == 0 ? 2 : 1;
    alignas(64) std::uint8_t words[512 * 4];
    for (std::size_t first = 0; first < count; first += 512) {
        const std::size_t n = count - first < 512 ? count - first : 512;
        for (std::size_t j = 0; j < width / unit; ++j) {
            untransposeall<kernel>(planes + 8 * unit * j * stride + first / 8, stride, n, unit,
                                   words);
            for (std::size_t i = 0; i < n; ++i) {
                std::memcpy(elements + width * (first + i) + unit * j, words + unit * i, unit);
            }
        }
    }
}

template <class kernel>
void transposeall(const std::uint8_t *elements, std::size_t count, std::size_t width,
                  std::uint8_t *planes, std::size_t stride)
{
    if (width != 1 && width != 2 && width != 4 && width != 8) {
        transposewords<kernel>(elements, count, width, planes, stride);
        return;
    }
    constexpr std::size_t block = 2 * kernel::count;
    if (count / block != 0) {
        transpose<kernel>(elements, count / block, width, planes, stride);
    }
    if (count % block != 0) {
        transposetail<kernel>(elements, count, width, planes, stride);
    }
}

template <class kernel>
void untransposeall(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                    std::size_t width, std::uint8_t *elements)
{
    if (width != 1 && width != 2 && width != 4 && width != 8) {
        untransposewords<kernel>(planes, stride, count, width, elements);
        return;
    }
    constexpr std::size_t block = 2 * kernel::count;
    if (count / block != 0) {
        untranspose<kernel>(planes, stride, count / block, width, elements);
    }
    if (count % block != 0) {
        untransposetail<kernel>(planes, stride, count, width, elements);
    }
}

template <class kernel>
constexpr method makemethod(const char *name, bool (*runs)(), const char *needs)
{
    static_assert(kernel::count % 16 == 0 && 2 * kernel::count <= maxblock);
    return {name, transposeall<kernel>, untransposeall<kernel>, runs, needs};
}

} // namespace bitplanes::legacy
