// The x86 instructions of the GFNI transpositions, each written out byte by
// byte from its documented definition, in portable C++.
//
// These are the reference for the native forms: the transpositions run on
// them on every processor, where the tests prove them equal to the model of
// the planes, and each intrinsic is proven equal to its definition here
// wherever the processor has it. Every function states the whole effect of
// its instruction, including the parts the transpositions do not use (the
// immediate, index bits the instruction ignores, the write mask), so that
// the native instructions can be checked against it on any input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitplanes::x86portable {

// A vector register of n bytes; byte 0 comes from the lowest address. Wider
// elements are little-endian: qword j is bytes 8j to 8j + 7, byte 8j its
// lowest.
template <std::size_t n>
struct vec {
    std::uint8_t byte[n];
};
using ymm = vec<32>;
using zmm = vec<64>;

// vmovdqu (vmovdqu8 and the like on AVX-512): n bytes from memory, unaligned.
template <std::size_t n>
vec<n> loadu(const std::uint8_t *p)
{
    vec<n> r;
    for (std::size_t i = 0; i < n; ++i) {
        r.byte[i] = p[i];
    }
    return r;
}

// vmovdqu to memory: n bytes at p, unaligned.
template <std::size_t n>
void storeu(std::uint8_t *p, vec<n> v)
{
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = v.byte[i];
    }
}

// vmovdqu xmm, then vinserti128 ymm, ymm, m128, 1: 16 bytes from low into
// the lower 128-bit lane, 16 bytes from high into the upper one.
inline ymm loadu2x128(const std::uint8_t *high, const std::uint8_t *low)
{
    ymm r;
    for (int i = 0; i < 16; ++i) {
        r.byte[i] = low[i];
        r.byte[16 + i] = high[i];
    }
    return r;
}

// vmovdqu of the lower 128-bit lane to low, then vextracti128 m128, ymm, 1
// of the upper one to high.
inline void storeu2x128(std::uint8_t *high, std::uint8_t *low, ymm v)
{
    for (int i = 0; i < 16; ++i) {
        low[i] = v.byte[i];
        high[i] = v.byte[16 + i];
    }
}

// vmovdqu ymm, then vinserti64x4 zmm, zmm, m256, 1: 32 bytes from low into
// the lower 256-bit half, 32 bytes from high into the upper one.
inline zmm loadu2x256(const std::uint8_t *high, const std::uint8_t *low)
{
    zmm r;
    for (int i = 0; i < 32; ++i) {
        r.byte[i] = low[i];
        r.byte[32 + i] = high[i];
    }
    return r;
}

// vmovdqu of the lower 256-bit half to low, then vextracti64x4 m256, zmm, 1
// of the upper one to high.
inline void storeu2x256(std::uint8_t *high, std::uint8_t *low, zmm v)
{
    for (int i = 0; i < 32; ++i) {
        low[i] = v.byte[i];
        high[i] = v.byte[32 + i];
    }
}

// vpshufb: a byte shuffle within each 128-bit lane. Byte i of the result is
// 0 if bit 7 of control byte i is set; otherwise it is the byte of a, in the
// same lane, that the low four bits of the control byte number. Bits 4 to 6
// are ignored: no byte crosses a lane.
template <std::size_t n>
vec<n> vpshufb(vec<n> a, vec<n> control)
{
    vec<n> r;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lane = i / 16 * 16;
        const std::uint8_t c = control.byte[i];
        r.byte[i] = (c & 0x80) != 0 ? 0 : a.byte[lane + (c & 0x0f)];
    }
    return r;
}

// vpunpcklbw: within each 128-bit lane, the low eight bytes of a and of b
// interleaved, a's first: a0 b0 a1 b1 ... a7 b7.
template <std::size_t n>
vec<n> vpunpcklbw(vec<n> a, vec<n> b)
{
    vec<n> r;
    for (std::size_t lane = 0; lane < n; lane += 16) {
        for (std::size_t i = 0; i < 8; ++i) {
            r.byte[lane + 2 * i] = a.byte[lane + i];
            r.byte[lane + 2 * i + 1] = b.byte[lane + i];
        }
    }
    return r;
}

// vpunpckhbw: the same with the high eight bytes of each lane: a8 b8 ... a15 b15.
template <std::size_t n>
vec<n> vpunpckhbw(vec<n> a, vec<n> b)
{
    vec<n> r;
    for (std::size_t lane = 0; lane < n; lane += 16) {
        for (std::size_t i = 0; i < 8; ++i) {
            r.byte[lane + 2 * i] = a.byte[lane + 8 + i];
            r.byte[lane + 2 * i + 1] = b.byte[lane + 8 + i];
        }
    }
    return r;
}

// vpunpcklwd, vpunpckldq and vpunpcklqdq (units of 2, 4 and 8 bytes):
// within each 128-bit lane, the units of the low halves of a and of b
// interleaved, a's first; vpunpckhwd, vpunpckhdq and vpunpckhqdq the same
// with the high halves.
template <std::size_t unit, bool high, std::size_t n>
vec<n> unpackunits(vec<n> a, vec<n> b)
{
    vec<n> r;
    constexpr std::size_t half = 8 / unit;
    for (std::size_t lane = 0; lane < n; lane += 16) {
        for (std::size_t u = 0; u < half; ++u) {
            for (std::size_t i = 0; i < unit; ++i) {
                const std::size_t from = lane + (high ? 8 : 0) + unit * u + i;
                r.byte[lane + 2 * unit * u + i] = a.byte[from];
                r.byte[lane + 2 * unit * u + unit + i] = b.byte[from];
            }
        }
    }
    return r;
}

template <std::size_t n>
vec<n> vpunpcklwd(vec<n> a, vec<n> b)
{
    return unpackunits<2, false>(a, b);
}

template <std::size_t n>
vec<n> vpunpckhwd(vec<n> a, vec<n> b)
{
    return unpackunits<2, true>(a, b);
}

template <std::size_t n>
vec<n> vpunpckldq(vec<n> a, vec<n> b)
{
    return unpackunits<4, false>(a, b);
}

template <std::size_t n>
vec<n> vpunpckhdq(vec<n> a, vec<n> b)
{
    return unpackunits<4, true>(a, b);
}

// vperm2i128 r, a, b, imm: each 128-bit lane of the result picked by a
// nibble of imm, lane 0 by bits 0 to 3 and lane 1 by bits 4 to 7: bits 0
// and 1 of the nibble name lane 0 or 1 of a, or 0 or 1 of b (2 and 3), and
// bit 3 zeroes the lane; bit 2 is ignored.
template <std::uint8_t imm>
ymm vperm2i128(ymm a, ymm b)
{
    ymm r;
    for (unsigned lane = 0; lane < 2; ++lane) {
        const unsigned pick = (unsigned{imm} >> (4 * lane)) & 15U;
        const ymm &from = (pick & 2U) == 0 ? a : b;
        for (unsigned i = 0; i < 16; ++i) {
            r.byte[16 * lane + i] = (pick & 8U) != 0 ? 0 : from.byte[16 * (pick & 1U) + i];
        }
    }
    return r;
}

// vpunpcklqdq: within each 128-bit lane, the low qword of a, then the low
// qword of b.
template <std::size_t n>
vec<n> vpunpcklqdq(vec<n> a, vec<n> b)
{
    vec<n> r;
    for (std::size_t lane = 0; lane < n; lane += 16) {
        for (std::size_t i = 0; i < 8; ++i) {
            r.byte[lane + i] = a.byte[lane + i];
            r.byte[lane + 8 + i] = b.byte[lane + i];
        }
    }
    return r;
}

// vpunpckhqdq: the same with the high qwords.
template <std::size_t n>
vec<n> vpunpckhqdq(vec<n> a, vec<n> b)
{
    vec<n> r;
    for (std::size_t lane = 0; lane < n; lane += 16) {
        for (std::size_t i = 0; i < 8; ++i) {
            r.byte[lane + i] = a.byte[lane + 8 + i];
            r.byte[lane + 8 + i] = b.byte[lane + 8 + i];
        }
    }
    return r;
}

// vshufi64x2 r, a, b, imm: 128-bit lanes 0 and 1 of the result are lanes
// imm & 3 and imm >> 2 & 3 of a, lanes 2 and 3 lanes imm >> 4 & 3 and
// imm >> 6 of b.
template <std::uint8_t imm>
zmm vshufi64x2(zmm a, zmm b)
{
    zmm r;
    for (unsigned lane = 0; lane < 4; ++lane) {
        const zmm &from = lane < 2 ? a : b;
        const unsigned pick = (unsigned{imm} >> (2 * lane)) & 3U;
        for (unsigned i = 0; i < 16; ++i) {
            r.byte[16 * lane + i] = from.byte[16 * pick + i];
        }
    }
    return r;
}

// The byte gf2p8affineqb makes of byte x of its first operand and the 64-bit
// lane a of its second: a holds an 8x8 matrix over GF(2), whose row i,
// multiplied by x, gives bit i of the result. Row i is byte 7 - i of the
// lane, so the lane's top byte makes bit 0. The product of a row and x is
// the parity of the bits they share (an AND, then an XOR of its bits), and
// bit i of the immediate is added (XORed) to bit i of the result.
inline std::uint8_t affinebyte(std::uint8_t x, const std::uint8_t (&a)[8], std::uint8_t imm)
{
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned shared = a[7 - i] & x;
        // All eight bits, not a loop until none is left: GCC 12 at -O3 for
        // 32-bit ARM made wrong planes of that one where it was inlined.
        unsigned parity = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            parity ^= (shared >> bit) & 1U;
        }
        r |= (parity ^ ((unsigned{imm} >> i) & 1U)) << i;
    }
    return static_cast<std::uint8_t>(r);
}

// vgf2p8affineqb r, x, a, imm (Intel's operand order, and the intrinsic's):
// each byte of x transformed by the matrix in the same 64-bit lane of a, as
// affinebyte says. A lane's bytes never meet another lane's matrix.
template <std::uint8_t imm, std::size_t n>
vec<n> gf2p8affineqb(vec<n> x, vec<n> a)
{
    vec<n> r;
    for (std::size_t lane = 0; lane < n; lane += 8) {
        std::uint8_t matrix[8];
        for (std::size_t i = 0; i < 8; ++i) {
            matrix[i] = a.byte[lane + i];
        }
        for (std::size_t j = lane; j < lane + 8; ++j) {
            r.byte[j] = affinebyte(x.byte[j], matrix, imm);
        }
    }
    return r;
}

// vgf2p8affineqb r{k}, x, a, imm, merge-masked: byte i is transformed as
// above where bit i of the mask k is set, and is byte i of src where it is
// clear.
template <std::uint8_t imm>
zmm gf2p8affineqbmasked(zmm src, std::uint64_t k, zmm x, zmm a)
{
    const zmm all = gf2p8affineqb<imm>(x, a);
    zmm r;
    for (int i = 0; i < 64; ++i) {
        r.byte[i] = ((k >> i) & 1U) != 0 ? all.byte[i] : src.byte[i];
    }
    return r;
}

// vpermt2b (and vpermi2b, the same permute that overwrites the index
// instead): a byte permute across two tables of 64 bytes, a then b. Byte i
// of the result is byte idx & 63 of a if bit 6 of index byte i is clear, of
// b if it is set; bit 7 is ignored.
inline zmm vpermt2b(zmm a, zmm idx, zmm b)
{
    zmm r;
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t c = idx.byte[i];
        r.byte[i] = (c & 0x40) != 0 ? b.byte[c & 0x3f] : a.byte[c & 0x3f];
    }
    return r;
}

// vpermb: a byte permute across one table of 64 bytes. Byte i of the result
// is byte idx & 63 of a; bits 6 and 7 of the index byte are ignored.
inline zmm vpermb(zmm idx, zmm a)
{
    zmm r;
    for (int i = 0; i < 64; ++i) {
        r.byte[i] = a.byte[idx.byte[i] & 0x3f];
    }
    return r;
}

// vpblendmq: qword i of the result is qword i of b where bit i of the mask k
// is set, of a where it is clear.
inline zmm vpblendmq(std::uint8_t k, zmm a, zmm b)
{
    zmm r;
    for (unsigned i = 0; i < 64; ++i) {
        r.byte[i] = ((unsigned{k} >> (i / 8)) & 1U) != 0 ? b.byte[i] : a.byte[i];
    }
    return r;
}

// vpblendmb: byte i of the result is byte i of b where bit i of the mask k
// is set, of a where it is clear.
inline zmm vpblendmb(std::uint64_t k, zmm a, zmm b)
{
    zmm r;
    for (unsigned i = 0; i < 64; ++i) {
        r.byte[i] = ((k >> i) & 1U) != 0 ? b.byte[i] : a.byte[i];
    }
    return r;
}

// vmovdqu8 to memory under the mask k: byte i of v at p + i where bit i of k
// is set; the other bytes of memory are neither written nor read, and do
// not fault.
inline void storeumasked(std::uint8_t *p, std::uint64_t k, zmm v)
{
    for (unsigned i = 0; i < 64; ++i) {
        if (((k >> i) & 1U) != 0) {
            p[i] = v.byte[i];
        }
    }
}

// vmovntdq to memory: n bytes at p, written past the caches; what memory
// holds after sfence is what a plain store leaves. An address off an n-byte
// boundary faults, as it does on the processor.
template <std::size_t n>
void storent(std::uint8_t *p, vec<n> v)
{
    if (reinterpret_cast<std::uintptr_t>(p) % n != 0) {
        __builtin_trap();
    }
    storeu(p, v);
}

} // namespace bitplanes::x86portable
