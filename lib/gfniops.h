// The instructions of the GFNI forms (gfnizmm.h, gfniymm.h) as the ops
// they are written over: on their portable definitions (x86portable.h)
// everywhere, and on their intrinsics, one intrinsic each, in the files
// built for them.
#pragma once

#include "x86portable.h"

#include <cstddef>
#include <cstdint>

#if defined(__GFNI__)
#include <immintrin.h>
#endif

namespace bitplanes::gfniops {

// The AVX-512 form's instructions, portable.
struct portable512 {
    using vec = x86portable::zmm;
    static vec load(const std::uint8_t *p) { return x86portable::loadu<64>(p); }
    static void store(std::uint8_t *p, vec v) { x86portable::storeu(p, v); }
    static void storent(std::uint8_t *p, vec v) { x86portable::storent(p, v); }
    // No instruction is issued here, but the member has to exist so that code written over either
    // set of ops can call it after its storent calls.
    static void fence() {}
    static vec vpermb(vec idx, vec a) { return x86portable::vpermb(idx, a); }
    // In the instruction, the low six bits of an index byte choose a position and bit 6 chooses
    // the register, clear for a and set for b: index 70 (64 + 6) takes byte 6 of b. The index is
    // the middle argument, whereas vpermb takes it first.
    static vec vpermt2b(vec a, vec idx, vec b) { return x86portable::vpermt2b(a, idx, b); }
    static vec vpblendmq(std::uint8_t k, vec a, vec b) { return x86portable::vpblendmq(k, a, b); }
    static vec vpblendmb(std::uint64_t k, vec a, vec b) { return x86portable::vpblendmb(k, a, b); }
    // Bit i of k governs byte i: where it is clear, the byte at p + i keeps what it held, so a
    // register can be written in part without reading the memory back.
    static void storemasked(std::uint8_t *p, std::uint64_t k, vec v)
    {
        x86portable::storeumasked(p, k, v);
    }
    // imm is a template parameter because the instruction encodes it as a constant. It is XORed
    // into the result bytes, so 0 leaves the parities as they are.
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        return x86portable::gf2p8affineqb<imm>(x, a);
    }
    static vec ziplo(vec a, vec b) { return x86portable::vpunpcklbw(a, b); }
    static vec ziphi(vec a, vec b) { return x86portable::vpunpckhbw(a, b); }
    static vec vpunpcklqdq(vec a, vec b) { return x86portable::vpunpcklqdq(a, b); }
    static vec vpunpckhqdq(vec a, vec b) { return x86portable::vpunpckhqdq(a, b); }
    template <std::uint8_t imm>
    static vec vshufi64x2(vec a, vec b)
    {
        return x86portable::vshufi64x2<imm>(a, b);
    }
};

// The AVX2 form's instructions, portable.
struct portable256 {
    using vec = x86portable::ymm;
    // A 32-byte register is two 16-byte lanes; the byte shuffle and the interleaves below work
    // within a lane, and vperm2i128 moves data between them.
    static constexpr std::size_t lanes = 2;
    static constexpr bool streams = true;
    static vec load(const std::uint8_t *p) { return x86portable::loadu<32>(p); }
    static void store(std::uint8_t *p, vec v) { x86portable::storeu(p, v); }
    static void storent(std::uint8_t *p, vec v) { x86portable::storent(p, v); }
    static void fence() {}
    // The low lane comes from p and the high lane from p + pitch: with a pitch of 64, bytes 0 to
    // 15 and 64 to 79. The callee takes the high address first, so exchanging the arguments would
    // exchange the lanes.
    static vec loadlanes(const std::uint8_t *p, std::size_t pitch)
    {
        return x86portable::loadu2x128(p + pitch, p);
    }
    static vec loadu2x128(const std::uint8_t *high, const std::uint8_t *low)
    {
        return x86portable::loadu2x128(high, low);
    }
    static void storeu2x128(std::uint8_t *high, std::uint8_t *low, vec v)
    {
        x86portable::storeu2x128(high, low, v);
    }
    static vec vpshufb(vec a, vec control) { return x86portable::vpshufb(a, control); }
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        return x86portable::gf2p8affineqb<imm>(x, a);
    }
    static vec ziplo(vec a, vec b) { return x86portable::vpunpcklbw(a, b); }
    static vec ziphi(vec a, vec b) { return x86portable::vpunpckhbw(a, b); }
    static vec vpunpcklwd(vec a, vec b) { return x86portable::vpunpcklwd(a, b); }
    static vec vpunpckhwd(vec a, vec b) { return x86portable::vpunpckhwd(a, b); }
    static vec vpunpckldq(vec a, vec b) { return x86portable::vpunpckldq(a, b); }
    static vec vpunpckhdq(vec a, vec b) { return x86portable::vpunpckhdq(a, b); }
    static vec vpunpcklqdq(vec a, vec b) { return x86portable::vpunpcklqdq(a, b); }
    static vec vpunpckhqdq(vec a, vec b) { return x86portable::vpunpckhqdq(a, b); }
    // The two lanes are picked by fields of imm: 0x20 joins the low lanes of a and b, 0x31 their
    // high lanes.
    template <std::uint8_t imm>
    static vec vperm2i128(vec a, vec b)
    {
        return x86portable::vperm2i128<imm>(a, b);
    }
};

#if defined(__GFNI__) && defined(__AVX512VBMI__) && defined(__AVX512BW__)
// The same on AVX-512 with VBMI and GFNI.
struct avx512 {
    using vec = __m512i;
    static vec load(const std::uint8_t *p) { return _mm512_loadu_si512(p); }
    // Any address must do: for a count of 1000, blocks.h starts the last block at element 488,
    // which is byte 61 of a plane.
    static void store(std::uint8_t *p, vec v) { _mm512_storeu_si512(p, v); }
    // The address must be a multiple of 64 or the instruction faults; transposewidth therefore
    // checks both the planes' start and the stride before it chooses streaming.
    static void storent(std::uint8_t *p, vec v)
    {
        _mm512_stream_si512(reinterpret_cast<vec *>(p), v);
    }
    // Streaming stores are weakly ordered; this orders them before later stores. One call after
    // the last block is enough, which is how blocks.h uses it.
    static void fence() { _mm_sfence(); }
    // Where GCC 12's plain intrinsic warns of the undefined register it
    // starts from, the zero-masked one with every lane in the mask, the same
    // instruction.
    static vec vpermb(vec idx, vec a)
    {
        return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, idx, a);
    }
    static vec vpermt2b(vec a, vec idx, vec b) { return _mm512_permutex2var_epi8(a, idx, b); }
    // A set bit takes the 64-bit lane from b, a clear one from a: k = 0xf0 gives the low four
    // lanes of a and the high four of b.
    static vec vpblendmq(std::uint8_t k, vec a, vec b) { return _mm512_mask_blend_epi64(k, a, b); }
    static vec vpblendmb(std::uint64_t k, vec a, vec b) { return _mm512_mask_blend_epi8(k, a, b); }
    static void storemasked(std::uint8_t *p, std::uint64_t k, vec v)
    {
        _mm512_mask_storeu_epi8(p, k, v);
    }
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        return _mm512_gf2p8affine_epi64_epi8(x, a, imm);
    }
    // Interleaves within each 16-byte lane, not across the register: the result starts a0 b0 a1 b1
    // up to a7 b7, and its second lane starts at a16 b16.
    static vec ziplo(vec a, vec b) { return _mm512_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm512_unpackhi_epi8(a, b); }
    // The mask 0xff keeps all eight 64-bit lanes, so the zeroing form clears nothing.
    static vec vpunpcklqdq(vec a, vec b) { return _mm512_maskz_unpacklo_epi64(0xff, a, b); }
    static vec vpunpckhqdq(vec a, vec b) { return _mm512_maskz_unpackhi_epi64(0xff, a, b); }
    // The low two 16-byte lanes of the result come from a and the high two from b, two bits of imm
    // for each: 0x88 gives lanes 0 and 2 of a, then lanes 0 and 2 of b.
    template <std::uint8_t imm>
    static vec vshufi64x2(vec a, vec b)
    {
        return _mm512_maskz_shuffle_i64x2(0xff, a, b, imm);
    }
};
#endif

#if defined(__GFNI__) && defined(__AVX2__)
// The same on AVX2 with GFNI (its VEX encoding, on 32-byte registers).
struct avx2 {
    using vec = __m256i;
    static constexpr std::size_t lanes = 2;
    static constexpr bool streams = true;
    static vec load(const std::uint8_t *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const vec *>(p));
    }
    static void store(std::uint8_t *p, vec v)
    {
        _mm256_storeu_si256(reinterpret_cast<vec *>(p), v);
    }
    // Needs a 32-byte boundary and writes half a cache line, so a whole line takes two of these.
    static void storent(std::uint8_t *p, vec v)
    {
        _mm256_stream_si256(reinterpret_cast<vec *>(p), v);
    }
    static void fence() { _mm_sfence(); }
    static vec loadlanes(const std::uint8_t *p, std::size_t pitch)
    {
        return loadu2x128(p + pitch, p);
    }
    static vec loadu2x128(const std::uint8_t *high, const std::uint8_t *low)
    {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(high),
                                   reinterpret_cast<const __m128i *>(low));
    }
    static void storeu2x128(std::uint8_t *high, std::uint8_t *low, vec v)
    {
        _mm256_storeu2_m128i(reinterpret_cast<__m128i *>(high), reinterpret_cast<__m128i *>(low),
                             v);
    }
    // The low four bits of a control byte index its own lane only, and a set top bit gives zero:
    // control 3 at position 20 picks byte 19 of a.
    static vec vpshufb(vec a, vec control) { return _mm256_shuffle_epi8(a, control); }
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        return _mm256_gf2p8affine_epi64_epi8(x, a, imm);
    }
    static vec ziplo(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
    static vec vpunpcklwd(vec a, vec b) { return _mm256_unpacklo_epi16(a, b); }
    static vec vpunpckhwd(vec a, vec b) { return _mm256_unpackhi_epi16(a, b); }
    static vec vpunpckldq(vec a, vec b) { return _mm256_unpacklo_epi32(a, b); }
    static vec vpunpckhdq(vec a, vec b) { return _mm256_unpackhi_epi32(a, b); }
    static vec vpunpcklqdq(vec a, vec b) { return _mm256_unpacklo_epi64(a, b); }
    static vec vpunpckhqdq(vec a, vec b) { return _mm256_unpackhi_epi64(a, b); }
    template <std::uint8_t imm>
    static vec vperm2i128(vec a, vec b)
    {
        return _mm256_permute2x128_si256(a, b, imm);
    }
};
#endif

} // namespace bitplanes::gfniops
