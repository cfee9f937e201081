// GFNI on AVX-512 with VBMI: the form on whole 64-byte registers (gfni.h
// says how the affine instruction transposes).
#pragma once

#include "gfni.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace bitplanes::gfni {

// The form for AVX-512 with VBMI, on blocks of 512 elements, the 8 planes
// of one byte of them at a time, 64 bytes of each: whole lines. ops provides
// the vector type vec, of 64 bytes, and: load(p), store(p, v), storent(p,
// v), fence(), vpermb(idx, a), vpermt2b(a, idx, b), vpblendmq(k, a, b),
// gf2p8affineqb<imm>(x, a), ziplo and ziphi (vpunpcklbw, vpunpckhbw),
// vpunpcklqdq, vpunpckhqdq and vshufi64x2<imm>(a, b), each as x86portable.h
// defines it.
//
// A byte of the 512 elements is first gathered into 8 stream registers:
// register m holds elements 64m to 64m + 63, group 2L + h of them (elements
// 8(2L + h) to 8(2L + h) + 7) in qword h of 16-byte lane L, element 8g + i
// of group g in byte 7 - i of its qword, as the matrix wants them. The
// affine instruction makes each qword its group's byte of the 8 planes,
// plane c in byte c. Four rounds of interleaves, register i with register
// i + 4, then rotate each byte's place in its lane: the three bits of its
// place in its qword become the register's number, so that register c holds
// plane c, lane L the groups of lane L of every register; one permute puts
// them in order. The way back runs the same steps backwards: the permute
// undone, three more rounds of interleaves (seven are none), the affine
// instruction on each group's plane bytes in reverse order, and the bytes of
// each element put together.
namespace zmm {

using table = std::array<std::uint8_t, 64>;

// Element i of a group is at byte 7 - i of its qword.
constexpr std::size_t reversed(std::size_t at)
{
    return at / 8 * 8 + 7 - at % 8;
}

// Byte b of the 128 / width elements of width bytes in registers 2p and
// 2p + 1 of 64 elements, the two vpermt2b reads, each to its place in a
// stream register; for width 1, the 64 of register p. The other places are
// other pairs'.
constexpr table gatherindex(std::size_t width, std::size_t b, std::size_t p)
{
    table r{};
    const std::size_t n = width == 1 ? 64 : 128 / width;
    for (std::size_t at = 0; at < 64; ++at) {
        const std::size_t e = reversed(at);
        r[at] = static_cast<std::uint8_t>(e / n == p ? width * (e % n) + b : 0);
    }
    return r;
}

// The bytes of the 8 / width groups of a register of elements of width
// bytes (4 or 8), transposed: qword q holds byte q * width / 8 of group
// q % (8 / width), as the matrix wants it; back, the bytes in the order of
// the elements.
constexpr table transposeindex(std::size_t width, bool back)
{
    table r{};
    const std::size_t groups = 8 / width;
    for (std::size_t q = 0; q < 8; ++q) {
        for (std::size_t i = 0; i < 8; ++i) {
            const std::size_t element = 8 * (q % groups) + i;
            const std::size_t byte = width * element + q / groups;
            if (back) {
                r[byte] = static_cast<std::uint8_t>(8 * q + i);
            } else {
                r[8 * q + 7 - i] = static_cast<std::uint8_t>(byte);
            }
        }
    }
    return r;
}

// Byte j of every qword reads column j of its matrix.
constexpr table unitbytes()
{
    table r{};
    for (std::size_t k = 0; k < 64; ++k) {
        r[k] = static_cast<std::uint8_t>(1U << (k % 8));
    }
    return r;
}

// Where the groups of a block sit in its stream registers: group
// place(m, L, h) in qword h of lane L of register m. In order everywhere but
// on the way back for width 2, where the interleaves that put each
// element's two bytes together take qword 0 of every lane, then qword 1.
constexpr std::size_t place(std::size_t width, std::size_t m, std::size_t lane, std::size_t h)
{
    return width == 2 ? 8 * m + lane + 4 * h : 8 * m + 2 * lane + h;
}

// After the interleaves, register c holds group place(m, L, h) of plane c at
// byte 16L + 2m + h: the permute that puts each group at its byte, or back.
constexpr table orderindex(std::size_t width, bool back)
{
    table r{};
    for (std::size_t m = 0; m < 8; ++m) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            for (std::size_t h = 0; h < 2; ++h) {
                const std::size_t at = 16 * lane + 2 * m + h;
                const std::size_t g = place(width, m, lane, h);
                r[back ? at : g] = static_cast<std::uint8_t>(back ? g : at);
            }
        }
    }
    return r;
}

// For each byte of the elements, a table for each pair of registers.
template <std::size_t width>
constexpr std::array<std::array<table, (width + 1) / 2>, width> gathertables()
{
    std::array<std::array<table, (width + 1) / 2>, width> t{};
    for (std::size_t b = 0; b < width; ++b) {
        for (std::size_t p = 0; p < t[b].size(); ++p) {
            t[b][p] = gatherindex(width, b, p);
        }
    }
    return t;
}

alignas(64) inline constexpr auto gathers1 = gathertables<1>();
alignas(64) inline constexpr auto gathers2 = gathertables<2>();
alignas(64) inline constexpr auto gathers4 = gathertables<4>();
alignas(64) inline constexpr auto gathers8 = gathertables<8>();
alignas(64) inline constexpr table transpose4 = transposeindex(4, false);
alignas(64) inline constexpr table untranspose4 = transposeindex(4, true);
alignas(64) inline constexpr table transpose8 = transposeindex(8, false);
alignas(64) inline constexpr table untranspose8 = transposeindex(8, true);
alignas(64) inline constexpr table unit = unitbytes();
alignas(64) inline constexpr table order = orderindex(1, false);
alignas(64) inline constexpr table unorder = orderindex(1, true);
alignas(64) inline constexpr table unorder2 = orderindex(2, true);

template <std::size_t width>
constexpr const auto &gathers()
{
    if constexpr (width == 1) {
        return gathers1;
    } else if constexpr (width == 2) {
        return gathers2;
    } else if constexpr (width == 4) {
        return gathers4;
    } else {
        return gathers8;
    }
}

// Everything below is built into its callers, every loop unrolled, so that
// each vector stays in a register of its own and each table is loaded once
// for a whole call.
#define BITPLANES_INLINE __attribute__((always_inline)) inline

template <class ops, bool streaming>
BITPLANES_INLINE void put(std::uint8_t *p, typename ops::vec v)
{
    if constexpr (streaming) {
        ops::storent(p, v);
    } else {
        ops::store(p, v);
    }
}

// Byte b of the 64 elements of width bytes at elements, as a stream
// register: each pair of registers' elements permuted to their places,
// then the pairs' qwords blended.
template <class ops, std::size_t width>
BITPLANES_INLINE typename ops::vec gathered(const std::uint8_t *elements, std::size_t b)
{
    using vec = typename ops::vec;
    const auto &index = gathers<width>()[b];
    if constexpr (width == 1) {
        return ops::vpermb(ops::load(index[0].data()), ops::load(elements));
    } else {
        constexpr std::size_t pairs = width / 2;
        vec part[pairs];
#pragma GCC unroll 4
        for (std::size_t p = 0; p < pairs; ++p) {
            part[p] = ops::vpermt2b(ops::load(elements + 128 * p), ops::load(index[p].data()),
                                    ops::load(elements + 128 * p + 64));
        }
        // Pair p fills qwords 8p / pairs to 8(p + 1) / pairs - 1.
        if constexpr (pairs == 4) {
            part[0] = ops::vpblendmq(0x0c, part[0], part[1]);
            part[1] = ops::vpblendmq(0xc0, part[2], part[3]);
        }
        if constexpr (pairs >= 2) {
            part[0] = ops::vpblendmq(0xf0, part[0], part[1]);
        }
        return part[0];
    }
}

// Lanes 0 to 3 of registers a, b, c and d into registers a, b, c and d:
// lane j of register i becomes lane i of register j.
template <class ops>
BITPLANES_INLINE void transposelanes(typename ops::vec &a, typename ops::vec &b,
                                     typename ops::vec &c, typename ops::vec &d)
{
    using vec = typename ops::vec;
    const vec ab01 = ops::template vshufi64x2<0x44>(a, b);
    const vec ab23 = ops::template vshufi64x2<0xee>(a, b);
    const vec cd01 = ops::template vshufi64x2<0x44>(c, d);
    const vec cd23 = ops::template vshufi64x2<0xee>(c, d);
    a = ops::template vshufi64x2<0x88>(ab01, cd01);
    b = ops::template vshufi64x2<0xdd>(ab01, cd01);
    c = ops::template vshufi64x2<0x88>(ab23, cd23);
    d = ops::template vshufi64x2<0xdd>(ab23, cd23);
}

// Bytes 4 * half to 4 * half + 3 of the 64 elements of width bytes (4 or 8)
// at elements, as stream registers, byte 4 * half + j at streams + j *
// pitch: each register's bytes transposed, then its qwords (width 8) and
// lanes with the other registers'.
template <class ops, std::size_t width, std::size_t half>
BITPLANES_INLINE void split(const std::uint8_t *elements, std::uint8_t *streams, std::size_t pitch)
{
    using vec = typename ops::vec;
    const vec index = ops::load(width == 4 ? transpose4.data() : transpose8.data());
    if constexpr (width == 4) {
        vec r[4];
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            r[k] = ops::vpermb(index, ops::load(elements + 64 * k));
        }
        transposelanes<ops>(r[0], r[1], r[2], r[3]);
#pragma GCC unroll 4
        for (std::size_t b = 0; b < 4; ++b) {
            ops::store(streams + b * pitch, r[b]);
        }
    } else {
        // Lane L of low[k] holds byte 2L, of high[k] byte 2L + 1, of groups
        // 2k and 2k + 1; of the lanes, 2 * half and 2 * half + 1 are taken.
        constexpr std::uint8_t lanes = half == 0 ? 0x44 : 0xee;
        vec pairs[2][2];
#pragma GCC unroll 2
        for (std::size_t k = 0; k < 4; k += 2) {
            vec low[2];
            vec high[2];
#pragma GCC unroll 2
            for (std::size_t i = 0; i < 2; ++i) {
                const vec first = ops::vpermb(index, ops::load(elements + 128 * (k + i)));
                const vec second = ops::vpermb(index, ops::load(elements + 128 * (k + i) + 64));
                low[i] = ops::vpunpcklqdq(first, second);
                high[i] = ops::vpunpckhqdq(first, second);
            }
            pairs[0][k / 2] = ops::template vshufi64x2<lanes>(low[0], low[1]);
            pairs[1][k / 2] = ops::template vshufi64x2<lanes>(high[0], high[1]);
        }
#pragma GCC unroll 2
        for (std::size_t odd = 0; odd < 2; ++odd) {
            ops::store(streams + odd * pitch,
                       ops::template vshufi64x2<0x88>(pairs[odd][0], pairs[odd][1]));
            ops::store(streams + (2 + odd) * pitch,
                       ops::template vshufi64x2<0xdd>(pairs[odd][0], pairs[odd][1]));
        }
    }
}

// One round of interleaves: register i with register i + 4.
template <class ops>
BITPLANES_INLINE void interleave(typename ops::vec (&x)[8])
{
    typename ops::vec y[8];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        y[2 * i] = ops::ziplo(x[i], x[i + 4]);
        y[2 * i + 1] = ops::ziphi(x[i], x[i + 4]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        x[i] = y[i];
    }
}

// The 8 stream registers of a byte of 512 elements into its planes: plane
// 8b + c, 64 bytes of it, at rows + c * stride; with streaming, written past
// the caches (rows and stride on 64-byte boundaries).
template <class ops, bool streaming>
BITPLANES_INLINE void rowsof(typename ops::vec (&x)[8], std::uint8_t *rows, std::size_t stride)
{
    using vec = typename ops::vec;
    const vec u = ops::load(unit.data());
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        x[m] = ops::template gf2p8affineqb<0>(u, x[m]);
    }
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        interleave<ops>(x);
    }
    const vec o = ops::load(order.data());
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        put<ops, streaming>(rows + c * stride, ops::vpermb(o, x[c]));
    }
}

// Byte b of the 512 elements of width bytes at elements into its planes.
template <class ops, std::size_t width, bool streaming>
BITPLANES_INLINE void forward(const std::uint8_t *elements, std::size_t b, std::uint8_t *rows,
                              std::size_t stride)
{
    typename ops::vec x[8];
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        x[m] = gathered<ops, width>(elements + 64 * width * m, b);
    }
    rowsof<ops, streaming>(x, rows, stride);
}

// Bytes 4 * half to 4 * half + 3 of the 512 elements of 8 bytes at
// elements into their planes, through stream registers on the stack: byte
// 4 * half + j of elements 64m to 64m + 63 at streams + 512j + 64m.
template <class ops, std::size_t half, bool streaming>
BITPLANES_INLINE void forwardhalf(const std::uint8_t *elements, std::uint8_t *rows,
                                  std::size_t stride)
{
    alignas(64) std::uint8_t streams[4 * 512];
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        split<ops, 8, half>(elements + 512 * m, streams + 64 * m, 512);
    }
    for (std::size_t j = 0; j < 4; ++j) {
        typename ops::vec x[8];
#pragma GCC unroll 8
        for (std::size_t m = 0; m < 8; ++m) {
            x[m] = ops::load(streams + 512 * j + 64 * m);
        }
        rowsof<ops, streaming>(x, rows + 8 * (4 * half + j) * stride, stride);
    }
}

// All bytes of the 512 elements of width bytes at elements into their
// planes, plane p at rows + p * stride: width 8 four bytes at a time, which
// share their work where a byte at a time gathers each from all the block.
template <class ops, std::size_t width, bool streaming>
BITPLANES_INLINE void forwardblock(const std::uint8_t *elements, std::uint8_t *rows,
                                   std::size_t stride)
{
    if constexpr (width <= 4) {
#pragma GCC unroll 4
        for (std::size_t b = 0; b < width; ++b) {
            forward<ops, width, streaming>(elements, b, rows + 8 * b * stride, stride);
        }
    } else {
        forwardhalf<ops, 0, streaming>(elements, rows, stride);
        forwardhalf<ops, 1, streaming>(elements, rows, stride);
    }
}

// Back: plane 8b + c, 64 bytes of it at rows + c * stride, into byte b of
// the 512 elements, the stream registers at stream + m * pitch, the groups
// as place says for width.
template <class ops, std::size_t width, bool streaming>
BITPLANES_INLINE void backward(const std::uint8_t *rows, std::size_t stride, std::uint8_t *stream,
                               std::size_t pitch)
{
    using vec = typename ops::vec;
    vec x[8];
    const vec o = ops::load(width == 2 ? unorder2.data() : unorder.data());
#pragma GCC unroll 8
    for (std::size_t c = 0; c < 8; ++c) {
        x[c] = ops::vpermb(o, ops::load(rows + (7 - c) * stride));
    }
#pragma GCC unroll 3
    for (int round = 0; round < 3; ++round) {
        interleave<ops>(x);
    }
    const vec u = ops::load(unit.data());
#pragma GCC unroll 8
    for (std::size_t m = 0; m < 8; ++m) {
        put<ops, streaming>(stream + m * pitch, ops::template gf2p8affineqb<0>(u, x[m]));
    }
}

// The 64 elements of width bytes (2, 4 or 8) at chunk put together from the
// stream registers of their bytes, byte b's at streams + b * pitch: the
// steps of split backwards, or, for width 2, the interleaves of each lane.
template <class ops, std::size_t width, bool streaming>
BITPLANES_INLINE void merge(const std::uint8_t *streams, std::size_t pitch, std::uint8_t *chunk)
{
    using vec = typename ops::vec;
    if constexpr (width == 2) {
        const vec low = ops::load(streams);
        const vec high = ops::load(streams + pitch);
        put<ops, streaming>(chunk, ops::ziplo(low, high));
        put<ops, streaming>(chunk + 64, ops::ziphi(low, high));
    } else if constexpr (width == 4) {
        vec r[4];
#pragma GCC unroll 4
        for (std::size_t b = 0; b < 4; ++b) {
            r[b] = ops::load(streams + b * pitch);
        }
        transposelanes<ops>(r[0], r[1], r[2], r[3]);
        const vec index = ops::load(untranspose4.data());
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            put<ops, streaming>(chunk + 64 * k, ops::vpermb(index, r[k]));
        }
    } else {
        vec low[4];
        vec high[4];
#pragma GCC unroll 4
        for (std::size_t lane = 0; lane < 4; ++lane) {
            low[lane] = ops::load(streams + 2 * lane * pitch);
            high[lane] = ops::load(streams + (2 * lane + 1) * pitch);
        }
        transposelanes<ops>(low[0], low[1], low[2], low[3]);
        transposelanes<ops>(high[0], high[1], high[2], high[3]);
        const vec index = ops::load(untranspose8.data());
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            put<ops, streaming>(chunk + 128 * k,
                                ops::vpermb(index, ops::vpunpcklqdq(low[k], high[k])));
            put<ops, streaming>(chunk + 128 * k + 64,
                                ops::vpermb(index, ops::vpunpckhqdq(low[k], high[k])));
        }
    }
}

// The words of elements of another width than 1, 2, 4 and 8 bytes: word j
// of element i, unit bytes (2 or 1), at byte width * i + unit * j. A
// register of 64 / unit of them is gathered from those elements' bytes, 64
// / unit * width of them, in windows of 128 bytes, each by one vpermt2b, the
// windows' bytes blended; the last window ends where the elements do, so
// that no byte past them is read. Back, each 64 bytes of the elements take
// their words' bytes from a window of 128 bytes of the words, under a mask:
// the windows repeat every width / gcd(width, 64) such 64 bytes. Where more
// tables would be needed than these hold, usable() is false.
template <class ops, std::size_t unit>
class words {
public:
    words(std::size_t elementwidth, std::size_t j, bool back) : width(elementwidth)
    {
        if (back) {
            scattering(j);
        } else {
            gathering(j);
        }
    }
    bool usable() const { return count != 0; }

    // The 512 words of a block of elements, one after the other at out.
    void gather(const std::uint8_t *elements, std::uint8_t *out) const
    {
        using vec = typename ops::vec;
        const std::size_t span = 64 / unit * width;
        for (std::size_t r = 0; r < 8 * unit; ++r) {
            const std::uint8_t *from = elements + span * r;
            vec v = ops::vpermt2b(ops::load(from + start[0]), ops::load(index[0].data()),
                                  ops::load(from + start[0] + 64));
            for (std::size_t c = 1; c < count; ++c) {
                v = ops::vpblendmb(mask[c], v,
                                   ops::vpermt2b(ops::load(from + start[c]),
                                                 ops::load(index[c].data()),
                                                 ops::load(from + start[c] + 64)));
            }
            ops::store(out + 64 * r, v);
        }
    }

    // Back: the 512 words at in, with 128 bytes of room after them, into
    // their places in a block of elements.
    void scatter(const std::uint8_t *in, std::uint8_t *elements) const
    {
        // count chunks of 64 bytes hold 64 * count / width elements.
        const std::size_t period = unit * 64 * count / width;
        for (std::size_t c = 0; c < 8 * width; c += count) {
            const std::uint8_t *run = in + period * (c / count);
            for (std::size_t phase = 0; phase < count; ++phase) {
                const std::uint8_t *from = run + start[phase];
                ops::storemasked(elements + 64 * (c + phase), mask[phase],
                                 ops::vpermt2b(ops::load(from), ops::load(index[phase].data()),
                                               ops::load(from + 64)));
            }
        }
    }

private:
    static constexpr std::size_t most = 8;

    void gathering(std::size_t j)
    {
        const std::size_t span = 64 / unit * width;
        const std::size_t n = (span + 127) / 128;
        if (n > most) {
            return;
        }
        count = n;
        for (std::size_t c = 0; c < n; ++c) {
            start[c] = c + 1 < n ? 128 * c : span - 128;
        }
        // The bytes' windows follow one another as k grows, so that each
        // window's mask is a run of bits, made whole before it is stored.
        std::size_t at = 0;
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < 64; ++k) {
            const std::size_t from = width * (k / unit) + unit * j + k % unit;
            const std::size_t c = std::min(from / 128, n - 1);
            if (c != at) {
                mask[at] = bits;
                bits = 0;
                at = c;
            }
            index[c][k] = static_cast<std::uint8_t>(from - start[c]);
            bits |= std::uint64_t{1} << k;
        }
        mask[at] = bits;
    }

    void scattering(std::size_t j)
    {
        std::size_t common = width;
        for (std::size_t other = 64; other != 0;) {
            const std::size_t rest = common % other;
            common = other;
            other = rest;
        }
        const std::size_t phases = width / common;
        if (phases > most) {
            return;
        }
        count = phases;
        // Byte p of chunk c is byte q of element i, counted along rather
        // than divided out.
        std::size_t i = 0;
        std::size_t q = 0;
        for (std::size_t c = 0; c < phases; ++c) {
            start[c] = unit * i;
            const std::size_t first = i;
            std::uint64_t bits = 0;
            for (std::size_t p = 0; p < 64; ++p) {
                if (q >= unit * j && q < unit * (j + 1)) {
                    index[c][p] = static_cast<std::uint8_t>(unit * (i - first) + q - unit * j);
                    bits |= std::uint64_t{1} << p;
                }
                if (++q == width) {
                    q = 0;
                    ++i;
                }
            }
            mask[c] = bits;
        }
    }

    std::size_t width;
    std::size_t count = 0;
    std::size_t start[most] = {};
    table index[most] = {};
    std::uint64_t mask[most] = {};
};

#undef BITPLANES_INLINE

// The form as blocks.h runs it.
template <class ops>
struct form {
    template <std::size_t width, bool streaming>
    static void forward(const std::uint8_t *elements, std::size_t b, std::uint8_t *rows,
                        std::size_t stride)
    {
        zmm::forward<ops, width, streaming>(elements, b, rows, stride);
    }
    template <std::size_t width, bool streaming>
    static void forwardblock(const std::uint8_t *elements, std::uint8_t *rows, std::size_t stride)
    {
        zmm::forwardblock<ops, width, streaming>(elements, rows, stride);
    }
    template <std::size_t width, bool streaming>
    static void backward(const std::uint8_t *rows, std::size_t stride, std::uint8_t *stream,
                         std::size_t pitch)
    {
        zmm::backward<ops, width, streaming>(rows, stride, stream, pitch);
    }
    template <std::size_t width, bool streaming>
    static void merge(const std::uint8_t *streams, std::size_t pitch, std::uint8_t *chunk)
    {
        zmm::merge<ops, width, streaming>(streams, pitch, chunk);
    }
    static void fence() { ops::fence(); }
    template <std::size_t unit>
    using wordsof = zmm::words<ops, unit>;
};

} // namespace zmm

} // namespace bitplanes::gfni
