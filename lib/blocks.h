// A method made of a form that transposes one byte of a block of 512
// elements at a time: the calls' every count and width run through it.
//
// A block gives each plane 64 bytes, a whole line. The planes of one byte of
// the elements, 8 of them, are written together; a span of 8 blocks is
// transposed one byte of the elements after another, so that the lines
// written close together are those of 8 planes on 8 lines each. The planes
// are 8 * width rows a stride apart, and a stride of a multiple of 4 KiB puts
// them all in the same sets of a first-level cache: the lines of one block
// of every plane, written at once, are more than its ways and evict one
// another, where those of 8 planes are not. The way back reads in the same
// order, leaves each byte of the elements in the elements' own place, 64
// elements' bytes of one kind together, and then puts each 64 elements
// together where they are.
//
// A form provides, for widths 1, 2, 4 and 8, each with streaming true or
// false:
// - forward<width, streaming>(elements, b, rows, stride): byte b of the 512
//   elements of width bytes at elements into planes 8b + c, the block's 64
//   bytes of each at rows + c * stride, for c = 0 to 7;
// - forwardblock<width, streaming>(elements, rows, stride): every byte of
//   them, plane p at rows + p * stride (as forward for each byte, or with
//   work the bytes share);
// - backward<width, streaming>(rows, stride, stream, pitch): the 8 planes at
//   rows back into one byte of the 512 elements, as 8 runs of 64 bytes,
//   that of elements 64m to 64m + 63 at stream + m * pitch; the order within
//   a run is the form's own, but for width 1 it is the elements';
// - merge<width, streaming>(streams, pitch, chunk): from the runs backward
//   left for the bytes of 64 elements, byte b's at streams + b * pitch, the
//   elements at chunk, in place when streams is chunk;
// - fence(), after streaming stores.
// With streaming, the stores are whole lines past the caches, to addresses
// on 64-byte boundaries.
//
// Everything here is a template of the form, which each method's file
// instantiates with its own instructions: each file's copy is then built
// for that file's instructions alone, and the linker never takes the copy of
// a file built for AVX2, say, where the baseline's was called for.
#pragma once

#include "method.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bitplanes::blocks {

inline constexpr std::size_t block = 512;
inline constexpr std::size_t spanblocks = 8;

// Outputs at least this large are written past the caches, which they would
// only fill with lines the next call does not read, at the price of reading
// each line in before it is written.
inline constexpr std::size_t streamfrom = std::size_t{8} << 20;

inline bool aligned(const void *p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
}

// The last count % 8 elements, and the planes' last byte, bit by bit.
template <class form>
void lastgroup(const std::uint8_t *elements, std::size_t count, std::size_t width,
               std::uint8_t *planes, std::size_t stride)
{
    const std::size_t first = count / 8 * 8;
    for (std::size_t b = 0; b < width; ++b) {
        for (unsigned c = 0; c < 8; ++c) {
            unsigned byte = 0;
            for (std::size_t i = 0; first + i < count; ++i) {
                byte |= ((elements[(first + i) * width + b] >> c) & 1U) << i;
            }
            planes[(8 * b + c) * stride + first / 8] = static_cast<std::uint8_t>(byte);
        }
    }
}

template <class form>
void unlastgroup(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                 std::size_t width, std::uint8_t *elements)
{
    const std::size_t first = count / 8 * 8;
    for (std::size_t b = 0; b < width; ++b) {
        for (std::size_t i = 0; first + i < count; ++i) {
            unsigned byte = 0;
            for (unsigned c = 0; c < 8; ++c) {
                byte |= ((planes[(8 * b + c) * stride + first / 8] >> i) & 1U) << c;
            }
            elements[(first + i) * width + b] = static_cast<std::uint8_t>(byte);
        }
    }
}

// Fewer elements than a block: each byte of them in a block of its own,
// padded with zeros, and of its planes the count's bytes copied out. Kept
// out of its callers, so that its stack is not theirs when they call the
// form.
template <class form>
__attribute__((noinline)) void transposefew(const std::uint8_t *elements, std::size_t count,
                                            std::size_t width, std::uint8_t *planes,
                                            std::size_t stride)
{
    alignas(64) std::uint8_t stream[block];
    alignas(64) std::uint8_t rows[8 * 64];
    std::memset(stream + count, 0, block - count);
    for (std::size_t b = 0; b < width; ++b) {
        for (std::size_t i = 0; i < count; ++i) {
            stream[i] = elements[i * width + b];
        }
        form::template forward<1, false>(stream, 0, rows, 64);
        for (std::size_t c = 0; c < 8; ++c) {
            std::memcpy(planes + (8 * b + c) * stride, rows + 64 * c, (count + 7) / 8);
        }
    }
}

template <class form>
__attribute__((noinline)) void untransposefew(const std::uint8_t *planes, std::size_t stride,
                                              std::size_t count, std::size_t width,
                                              std::uint8_t *elements)
{
    alignas(64) std::uint8_t rows[8 * 64];
    alignas(64) std::uint8_t stream[block];
    const std::size_t row = (count + 7) / 8;
    for (std::size_t c = 0; c < 8; ++c) {
        std::memset(rows + 64 * c + row, 0, 64 - row);
    }
    for (std::size_t b = 0; b < width; ++b) {
        for (std::size_t c = 0; c < 8; ++c) {
            std::memcpy(rows + 64 * c, planes + (8 * b + c) * stride, row);
        }
        form::template backward<1, false>(rows, 64, stream, 64);
        for (std::size_t i = 0; i < count; ++i) {
            elements[i * width + b] = stream[i];
        }
    }
}

// Whether the planes' rows of a block start in so few sets of a first-level
// cache of 64 sets of 64-byte lines (32 KiB of 8 ways, 48 KiB of 12, as
// most are) that more than 8 share one: as they do where planes are 4 KiB
// apart, or a multiple of that.
template <class form>
bool crowded(std::size_t stride, std::size_t planes)
{
    // Rows within 4 KiB of the first start in sets of their own.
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

// Blocks first to last of the elements, a block at a time.
template <class form, std::size_t width, bool streaming>
void forwardeach(const std::uint8_t *elements, std::size_t first, std::size_t last,
                 std::uint8_t *planes, std::size_t stride)
{
    for (std::size_t k = first; k < last; ++k) {
        form::template forwardblock<width, streaming>(elements + block * width * k, planes + 64 * k,
                                                      stride);
    }
}

// Blocks first to last of the elements, span by span.
template <class form, std::size_t width, bool streaming>
void forwardblocks(const std::uint8_t *elements, std::size_t first, std::size_t last,
                   std::uint8_t *planes, std::size_t stride)
{
    for (std::size_t span = first; span < last; span += spanblocks) {
        const std::size_t end = last - span < spanblocks ? last : span + spanblocks;
        for (std::size_t b = 0; b < width; ++b) {
            for (std::size_t k = span; k < end; ++k) {
                form::template forward<width, streaming>(elements + block * width * k, b,
                                                         planes + 8 * b * stride + 64 * k, stride);
            }
        }
    }
}

// Back, span by span: each byte of the elements left in the elements' own
// place, the 64 elements of a chunk then put together where they are.
template <class form, std::size_t width, bool streaming>
void backwardblocks(const std::uint8_t *planes, std::size_t stride, std::size_t first,
                    std::size_t last, std::uint8_t *elements)
{
    constexpr bool direct = width == 1;
    for (std::size_t span = first; span < last; span += spanblocks) {
        const std::size_t end = last - span < spanblocks ? last : span + spanblocks;
        for (std::size_t b = 0; b < width; ++b) {
            for (std::size_t k = span; k < end; ++k) {
                form::template backward<width, streaming && direct>(
                    planes + 8 * b * stride + 64 * k, stride, elements + block * width * k + 64 * b,
                    64 * width);
            }
        }
        if constexpr (!direct) {
            for (std::uint8_t *chunk = elements + block * width * span;
                 chunk != elements + block * width * end; chunk += 64 * width) {
                form::template merge<width, streaming>(chunk, 64, chunk);
            }
        }
    }
}

// Back a block at a time, its bytes waiting on the stack: for widths up to
// 4, whose block's bytes fit there. With ahead, each plane's row of the block
// that many ahead is fetched first: 16 or 32 rows read from memory, or
// crowding a few sets of the cache, are more than the processor's own
// prefetchers follow. Kept out of its callers, as transposefew is.
template <class form, std::size_t width, bool streaming, std::size_t ahead>
__attribute__((noinline)) void backwardeach(const std::uint8_t *planes, std::size_t stride,
                                            std::size_t first, std::size_t last,
                                            std::uint8_t *elements)
{
    alignas(64) std::uint8_t streams[block * width];
    for (std::size_t k = first; k < last; ++k) {
        if (ahead != 0 && k + ahead < last) {
            for (std::size_t p = 0; p < 8 * width; ++p) {
                __builtin_prefetch(planes + p * stride + 64 * (k + ahead));
            }
        }
        for (std::size_t b = 0; b < width; ++b) {
            form::template backward<width, false>(planes + 8 * b * stride + 64 * k, stride,
                                                  streams + block * b, 64);
        }
        for (std::size_t m = 0; m < 8; ++m) {
            form::template merge<width, streaming>(streams + 64 * m, block,
                                                   elements + block * width * k + 64 * width * m);
        }
    }
}

template <class form, std::size_t width, bool streaming>
void backwardall(const std::uint8_t *planes, std::size_t stride, std::size_t first,
                 std::size_t last, std::uint8_t *elements, bool fetch)
{
    if constexpr (width == 2 || width == 4) {
        if (fetch) {
            backwardeach<form, width, streaming, 4>(planes, stride, first, last, elements);
        } else {
            backwardeach<form, width, streaming, 0>(planes, stride, first, last, elements);
        }
    } else {
        backwardblocks<form, width, streaming>(planes, stride, first, last, elements);
    }
}

// A count that is not a whole number of blocks ends with the block of the
// last whole group of 8 elements, over elements already transposed, which it
// transposes again alike; the last group's bits alone.
template <class form, std::size_t width>
void transposewidth(const std::uint8_t *elements, std::size_t count, std::uint8_t *planes,
                    std::size_t stride)
{
    const std::size_t blocks = count / block;
    if (blocks == 0) {
        transposefew<form>(elements, count, width, planes, stride);
        return;
    }
    const bool spans = width > 1 && crowded<form>(stride, 8 * width);
    if (count * width >= streamfrom && aligned(planes) && stride % 64 == 0) {
        if (spans) {
            forwardblocks<form, width, true>(elements, 0, blocks, planes, stride);
        } else {
            forwardeach<form, width, true>(elements, 0, blocks, planes, stride);
        }
        form::fence();
    } else if (spans) {
        forwardblocks<form, width, false>(elements, 0, blocks, planes, stride);
    } else {
        forwardeach<form, width, false>(elements, 0, blocks, planes, stride);
    }
    if (count % block != 0) {
        const std::size_t last = count / 8 * 8 - block;
        forwardeach<form, width, false>(elements + last * width, 0, 1, planes + last / 8, stride);
        if (count % 8 != 0) {
            lastgroup<form>(elements, count, width, planes, stride);
        }
    }
}

template <class form, std::size_t width>
void untransposewidth(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                      std::uint8_t *elements)
{
    const std::size_t blocks = count / block;
    if (blocks == 0) {
        untransposefew<form>(planes, stride, count, width, elements);
        return;
    }
    const bool fetch =
        count * width >= streamfrom || (width > 1 && crowded<form>(stride, 8 * width));
    if (count * width >= streamfrom && aligned(elements)) {
        backwardall<form, width, true>(planes, stride, 0, blocks, elements, fetch);
        form::fence();
    } else {
        backwardall<form, width, false>(planes, stride, 0, blocks, elements, fetch);
    }
    if (count % block != 0) {
        const std::size_t last = count / 8 * 8 - block;
        backwardall<form, width, false>(planes + last / 8, stride, 0, 1, elements + last * width,
                                        false);
        if (count % 8 != 0) {
            unlastgroup<form>(planes, stride, count, width, elements);
        }
    }
}

// Other widths: each element as width / unit words of unit bytes, unit 2
// for even widths and 1 for odd ones, whose blocks' words fit the stack. Word j of each element
// of a block, gathered onto the stack, makes a block of elements of unit
// bytes whose planes are planes 8 * unit * j to 8 * unit * (j + 1) - 1. A
// form may gather and scatter words itself (its wordsof<unit>, made for a
// width and a word, usable() where it can); here they go a word at a time.
template <class form, std::size_t unit>
struct wordsof {
    wordsof(std::size_t elementwidth, std::size_t word) : width(elementwidth), j(word) {}
    void gather(const std::uint8_t *elements, std::uint8_t *words) const
    {
        for (std::size_t i = 0; i < block; ++i) {
            std::memcpy(words + unit * i, elements + width * i + unit * j, unit);
        }
    }
    void scatter(const std::uint8_t *words, std::uint8_t *elements) const
    {
        for (std::size_t i = 0; i < block; ++i) {
            std::memcpy(elements + width * i + unit * j, words + unit * i, unit);
        }
    }
    std::size_t width;
    std::size_t j;
};

// Blocks first to last of elements of width bytes, a span at a time, word
// by word: the words' 128 bytes of room are for a form's scatter. Kept out
// of its callers, as transposefew is.
template <class form, std::size_t unit, bool back>
__attribute__((noinline)) void wordblocks(const std::uint8_t *from, std::size_t first,
                                          std::size_t last, std::size_t width, std::uint8_t *to,
                                          std::size_t stride)
{
    alignas(64) std::uint8_t words[block * unit + 128];
    for (std::size_t span = first; span < last; span += spanblocks) {
        const std::size_t end = last - span < spanblocks ? last : span + spanblocks;
        for (std::size_t j = 0; j < width / unit; ++j) {
            const auto each = [&](const auto &w) {
                const std::size_t row = 8 * unit * j * stride;
                for (std::size_t k = span; k < end; ++k) {
                    if constexpr (back) {
                        for (std::size_t b = 0; b < unit; ++b) {
                            form::template backward<unit, false>(from + row + 8 * b * stride +
                                                                     64 * k,
                                                                 stride, words + 64 * b, 64 * unit);
                        }
                        if constexpr (unit > 1) {
                            for (std::uint8_t *chunk = words; chunk != words + block * unit;
                                 chunk += 64 * unit) {
                                form::template merge<unit, false>(chunk, 64, chunk);
                            }
                        }
                        w.scatter(words, to + block * width * k);
                    } else {
                        w.gather(from + block * width * k, words);
                        form::template forwardblock<unit, false>(words, to + row + 64 * k, stride);
                    }
                }
            };
            if constexpr (requires { typename form::template wordsof<unit>; }) {
                const typename form::template wordsof<unit> own(width, j, back);
                if (own.usable()) {
                    each(own);
                    continue;
                }
            }
            each(wordsof<form, unit>(width, j));
        }
    }
}

template <class form, std::size_t unit>
void transposewords(const std::uint8_t *elements, std::size_t count, std::size_t width,
                    std::uint8_t *planes, std::size_t stride)
{
    const std::size_t blocks = count / block;
    if (blocks == 0) {
        transposefew<form>(elements, count, width, planes, stride);
        return;
    }
    wordblocks<form, unit, false>(elements, 0, blocks, width, planes, stride);
    if (count % block != 0) {
        const std::size_t last = count / 8 * 8 - block;
        wordblocks<form, unit, false>(elements + last * width, 0, 1, width, planes + last / 8,
                                      stride);
        if (count % 8 != 0) {
            lastgroup<form>(elements, count, width, planes, stride);
        }
    }
}

template <class form, std::size_t unit>
void untransposewords(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                      std::size_t width, std::uint8_t *elements)
{
    const std::size_t blocks = count / block;
    if (blocks == 0) {
        untransposefew<form>(planes, stride, count, width, elements);
        return;
    }
    wordblocks<form, unit, true>(planes, 0, blocks, width, elements, stride);
    if (count % block != 0) {
        const std::size_t last = count / 8 * 8 - block;
        wordblocks<form, unit, true>(planes + last / 8, 0, 1, width, elements + last * width,
                                     stride);
        if (count % 8 != 0) {
            unlastgroup<form>(planes, stride, count, width, elements);
        }
    }
}

template <class form>
void transpose(const std::uint8_t *elements, std::size_t count, std::size_t width,
               std::uint8_t *planes, std::size_t stride)
{
    switch (width) {
    case 1:
        transposewidth<form, 1>(elements, count, planes, stride);
        break;
    case 2:
        transposewidth<form, 2>(elements, count, planes, stride);
        break;
    case 4:
        transposewidth<form, 4>(elements, count, planes, stride);
        break;
    case 8:
        transposewidth<form, 8>(elements, count, planes, stride);
        break;
    default:
        if (width % 2 == 0) {
            transposewords<form, 2>(elements, count, width, planes, stride);
        } else {
            transposewords<form, 1>(elements, count, width, planes, stride);
        }
        break;
    }
}

template <class form>
void untranspose(const std::uint8_t *planes, std::size_t stride, std::size_t count,
                 std::size_t width, std::uint8_t *elements)
{
    switch (width) {
    case 1:
        untransposewidth<form, 1>(planes, stride, count, elements);
        break;
    case 2:
        untransposewidth<form, 2>(planes, stride, count, elements);
        break;
    case 4:
        untransposewidth<form, 4>(planes, stride, count, elements);
        break;
    case 8:
        untransposewidth<form, 8>(planes, stride, count, elements);
        break;
    default:
        if (width % 2 == 0) {
            untransposewords<form, 2>(planes, stride, count, width, elements);
        } else {
            untransposewords<form, 1>(planes, stride, count, width, elements);
        }
        break;
    }
}

template <class form>
constexpr method makemethod(const char *name, bool (*runs)(), const char *needs)
{
    return {name, transpose<form>, untranspose<form>, runs, needs};
}

} // namespace bitplanes::blocks

// Defines method id (its row of cmake/targets.cmake, in namespace bitplanes):
// the calls of blocks.h run by form, under the row's name and with what it
// needs, and run where runs##id says the processor has that.
#define BITPLANES_METHOD(id, form)                                                                 \
    const method &id##method()                                                                     \
    {                                                                                              \
        static constexpr method m =                                                                \
            blocks::makemethod<form>(BITPLANES_METHOD_##id, runs##id, BITPLANES_NEEDS_##id);       \
        return m;                                                                                  \
    }
