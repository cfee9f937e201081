// The instructions of the GFNI transpositions as the ops gfni.h is written
// over: on their portable definitions (x86portable.h) everywhere, and on
// their intrinsics, one intrinsic each, in the files built for them.
#pragma once

#include "x86portable.h"

#include <cstdint>

#if defined(__GFNI__)
#include <immintrin.h>
#endif

namespace bitplanes::gfniops {

// The AVX-512 form's instructions, portable.
struct portable512 {
    using vec = x86portable::zmm;
    // Unaligned, because the index tables read through it are std::array of bytes, whose type
    // promises no 64-byte alignment.
    static vec load(const std::uint8_t *p) { return x86portable::loadu<64>(p); }
    static void store(std::uint8_t *p, vec v) { x86portable::storeu(p, v); }
    static vec loadu2x256(const std::uint8_t *high, const std::uint8_t *low)
    {
        return x86portable::loadu2x256(high, low);
    }
    static void storeu2x256(std::uint8_t *high, std::uint8_t *low, vec v)
    {
        x86portable::storeu2x256(high, low, v);
    }
    // An idx byte from 0 to 63 picks that byte of a, and one from 64 to 127 picks byte idx - 64 of
    // b: lanesindex(1) holds 2 * 32 + 1 = 65 for element 32, which is byte 1 of b.
    static vec vpermt2b(vec a, vec idx, vec b) { return x86portable::vpermt2b(a, idx, b); }
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        return x86portable::gf2p8affineqb<imm>(x, a);
    }
    // Bytes whose bit in k is clear are src's, and the rest are computed: with highbytes as k,
    // bytes 0 to 3 of every 64-bit lane keep src and bytes 4 to 7 are new.
    template <std::uint8_t imm>
    static vec gf2p8affineqbmasked(vec src, std::uint64_t k, vec x, vec a)
    {
        return x86portable::gf2p8affineqbmasked<imm>(src, k, x, a);
    }
};

// The AVX2 form's instructions, portable.
struct portable256 {
    using vec = x86portable::ymm;
    static vec load(const std::uint8_t *p) { return x86portable::loadu<32>(p); }
    static void store(std::uint8_t *p, vec v) { x86portable::storeu(p, v); }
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
};

#if defined(__GFNI__) && defined(__AVX512VBMI__) && defined(__AVX512BW__)
// The same on AVX-512 with VBMI and GFNI.
struct avx512 {
    using vec = __m512i;
    static vec load(const std::uint8_t *p) { return _mm512_loadu_si512(p); }
    static void store(std::uint8_t *p, vec v) { _mm512_storeu_si512(p, v); }
    // The masked forms, with every lane in the mask, are the same
    // instructions; GCC 12's plain ones warn of the undefined register they
    // start from.
    static vec loadu2x256(const std::uint8_t *high, const std::uint8_t *low)
    {
        // The cast leaves the upper 32 bytes undefined; the insert below replaces all of them with
        // the bytes at high, so none reaches the result.
        const vec lower =
            _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(low)));
        return _mm512_mask_inserti64x4(
            lower, 0xff, lower, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(high)), 1);
    }
    static void storeu2x256(std::uint8_t *high, std::uint8_t *low, vec v)
    {
        // Half 0 goes to low and half 1 to high. The zmm forward relies on this to put plane 2d at
        // row and plane 2d + 1 at row + stride.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(low),
                            _mm512_maskz_extracti64x4_epi64(0xff, v, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(high),
                            _mm512_maskz_extracti64x4_epi64(0xff, v, 1));
    }
    static vec vpermt2b(vec a, vec idx, vec b) { return _mm512_permutex2var_epi8(a, idx, b); }
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        // The operands do not commute: x holds the bytes to multiply and a the matrices. imm is
        // XORed into every result byte, so gfni.h passes 0 to get the bare columns.
        return _mm512_gf2p8affine_epi64_epi8(x, a, imm);
    }
    template <std::uint8_t imm>
    static vec gf2p8affineqbmasked(vec src, std::uint64_t k, vec x, vec a)
    {
        return _mm512_mask_gf2p8affine_epi64_epi8(src, k, x, a, imm);
    }
};
#endif

#if defined(__GFNI__) && defined(__AVX2__)
// The same on AVX2 with GFNI (its VEX encoding, on 32-byte registers).
struct avx2 {
    using vec = __m256i;
    static vec load(const std::uint8_t *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const vec *>(p));
    }
    static void store(std::uint8_t *p, vec v)
    {
        _mm256_storeu_si256(reinterpret_cast<vec *>(p), v);
    }
    static vec loadu2x128(const std::uint8_t *high, const std::uint8_t *low)
    {
        // For g = 3 in the ymm forward, low is elements + 48 and high is elements + 304, so
        // elements 24 to 31 fill the lower lane and 152 to 159 the upper.
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(high),
                                   reinterpret_cast<const __m128i *>(low));
    }
    static void storeu2x128(std::uint8_t *high, std::uint8_t *low, vec v)
    {
        _mm256_storeu2_m128i(reinterpret_cast<__m128i *>(high), reinterpret_cast<__m128i *>(low),
                             v);
    }
    // Each 16-byte lane is shuffled within itself by the low four bits of its control bytes, and a
    // control byte with bit 7 set would give zero. split and merge hold only 0 to 15, so no byte
    // is zeroed.
    static vec vpshufb(vec a, vec control) { return _mm256_shuffle_epi8(a, control); }
    template <std::uint8_t imm>
    static vec gf2p8affineqb(vec x, vec a)
    {
        return _mm256_gf2p8affine_epi64_epi8(x, a, imm);
    }
    // Interleaves bytes 0 to 7 of each 16-byte lane, a's byte first, and ziphi does the same with
    // bytes 8 to 15. Nothing crosses between lanes, so the two lanes go through the network as
    // separate halves of the planes.
    static vec ziplo(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
    static vec ziphi(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
};
#endif

} // namespace bitplanes::gfniops
