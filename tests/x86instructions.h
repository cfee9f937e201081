// The instructions of the GFNI transpositions on byte arrays, made from the
// ops the transpositions are written over (lib/gfniops.h), so that each
// native instruction can be set beside its portable definition: every
// operand goes in through the ops' own load, and the result comes out
// through their store. The immediate, a constant in the instruction, is
// given at run time and picks one of 256 instantiations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

using bytes32 = std::array<std::uint8_t, 32>;
using bytes64 = std::array<std::uint8_t, 64>;

// Those of the form on 64-byte registers (AVX-512 with VBMI).
struct zmminstructions {
    bytes64 (*vpermb)(const bytes64 &idx, const bytes64 &a);
    bytes64 (*vpermt2b)(const bytes64 &a, const bytes64 &idx, const bytes64 &b);
    bytes64 (*vpblendmq)(std::uint8_t k, const bytes64 &a, const bytes64 &b);
    bytes64 (*vpunpcklbw)(const bytes64 &a, const bytes64 &b);
    bytes64 (*vpunpckhbw)(const bytes64 &a, const bytes64 &b);
    bytes64 (*vpunpcklqdq)(const bytes64 &a, const bytes64 &b);
    bytes64 (*vpunpckhqdq)(const bytes64 &a, const bytes64 &b);
    bytes64 (*vshufi64x2)(const bytes64 &a, const bytes64 &b, std::uint8_t imm);
    bytes64 (*gf2p8affineqb)(const bytes64 &x, const bytes64 &a, std::uint8_t imm);
    // Stores v at p, on a 64-byte boundary, past the caches, then fences.
    void (*storent)(std::uint8_t *p, const bytes64 &v);
};

// Those of the form on 32-byte registers (AVX2).
struct ymminstructions {
    bytes32 (*loadu2x128)(const std::uint8_t *high, const std::uint8_t *low);
    void (*storeu2x128)(std::uint8_t *high, std::uint8_t *low, const bytes32 &v);
    bytes32 (*vpshufb)(const bytes32 &a, const bytes32 &control);
    bytes32 (*vpunpcklbw)(const bytes32 &a, const bytes32 &b);
    bytes32 (*vpunpckhbw)(const bytes32 &a, const bytes32 &b);
    bytes32 (*gf2p8affineqb)(const bytes32 &x, const bytes32 &a, std::uint8_t imm);
    // The interleaves of 2-, 4- and 8-byte units, low then high: vpunpcklwd,
    // vpunpckhwd, vpunpckldq, vpunpckhdq, vpunpcklqdq, vpunpckhqdq.
    bytes32 (*unpack[3][2])(const bytes32 &a, const bytes32 &b);
    bytes32 (*vperm2i128)(const bytes32 &a, const bytes32 &b, std::uint8_t imm);
    // Stores v at p, on a 32-byte boundary, past the caches, then fences.
    void (*storent)(std::uint8_t *p, const bytes32 &v);
};

// The native instructions, in files built for them: use only where the
// processor has them (gfnilacks() and gfniavx2lacks() are empty).
extern const zmminstructions avx512instructions;
extern const ymminstructions avx2instructions;

// f(std::integral_constant<std::uint8_t, imm>).
template <class F, std::size_t... i>
auto withimmediate(std::uint8_t imm, F f, std::index_sequence<i...>)
{
    decltype(f(std::integral_constant<std::uint8_t, 0>{})) r{};
    ((imm == i ? (void)(r = f(std::integral_constant<std::uint8_t, i>{})) : void()), ...);
    return r;
}
template <class F>
auto withimmediate(std::uint8_t imm, F f)
{
    return withimmediate(imm, f, std::make_index_sequence<256>{});
}

template <class ops, std::size_t n>
struct onbytes {
    using bytes = std::array<std::uint8_t, n>;
    using vec = typename ops::vec;
    static vec in(const bytes &b) { return ops::load(b.data()); }
    static bytes out(vec v)
    {
        bytes r;
        ops::store(r.data(), v);
        return r;
    }
    static bytes gf2p8affineqb(const bytes &x, const bytes &a, std::uint8_t imm)
    {
        return withimmediate(imm, [&](auto c) {
            return out(ops::template gf2p8affineqb<decltype(c)::value>(in(x), in(a)));
        });
    }
};

template <class ops>
constexpr zmminstructions zmminstructionsof()
{
    using on = onbytes<ops, 64>;
    return {
        [](const bytes64 &idx, const bytes64 &a) {
            return on::out(ops::vpermb(on::in(idx), on::in(a)));
        },
        [](const bytes64 &a, const bytes64 &idx, const bytes64 &b) {
            return on::out(ops::vpermt2b(on::in(a), on::in(idx), on::in(b)));
        },
        [](std::uint8_t k, const bytes64 &a, const bytes64 &b) {
            return on::out(ops::vpblendmq(k, on::in(a), on::in(b)));
        },
        [](const bytes64 &a, const bytes64 &b) {
            return on::out(ops::ziplo(on::in(a), on::in(b)));
        },
        [](const bytes64 &a, const bytes64 &b) {
            return on::out(ops::ziphi(on::in(a), on::in(b)));
        },
        [](const bytes64 &a, const bytes64 &b) {
            return on::out(ops::vpunpcklqdq(on::in(a), on::in(b)));
        },
        [](const bytes64 &a, const bytes64 &b) {
            return on::out(ops::vpunpckhqdq(on::in(a), on::in(b)));
        },
        [](const bytes64 &a, const bytes64 &b, std::uint8_t imm) {
            return withimmediate(imm, [&](auto c) {
                return on::out(ops::template vshufi64x2<decltype(c)::value>(on::in(a), on::in(b)));
            });
        },
        on::gf2p8affineqb,
        [](std::uint8_t *p, const bytes64 &v) {
            ops::storent(p, on::in(v));
            ops::fence();
        },
    };
}

template <class ops>
constexpr ymminstructions ymminstructionsof()
{
    using on = onbytes<ops, 32>;
    return {
        [](const std::uint8_t *high, const std::uint8_t *low) {
            return on::out(ops::loadu2x128(high, low));
        },
        [](std::uint8_t *high, std::uint8_t *low, const bytes32 &v) {
            ops::storeu2x128(high, low, on::in(v));
        },
        [](const bytes32 &a, const bytes32 &control) {
            return on::out(ops::vpshufb(on::in(a), on::in(control)));
        },
        [](const bytes32 &a, const bytes32 &b) {
            return on::out(ops::ziplo(on::in(a), on::in(b)));
        },
        [](const bytes32 &a, const bytes32 &b) {
            return on::out(ops::ziphi(on::in(a), on::in(b)));
        },
        on::gf2p8affineqb,
        {{
             [](const bytes32 &a, const bytes32 &b) {
                 return on::out(ops::vpunpcklwd(on::in(a), on::in(b)));
             },
             [](const bytes32 &a, const bytes32 &b) {
                 return on::out(ops::vpunpckhwd(on::in(a), on::in(b)));
             },
         },
         {
             [](const bytes32 &a, const bytes32 &b) {
                 return on::out(ops::vpunpckldq(on::in(a), on::in(b)));
             },
             [](const bytes32 &a, const bytes32 &b) {
                 return on::out(ops::vpunpckhdq(on::in(a), on::in(b)));
             },
         },
         {
             [](const bytes32 &a, const bytes32 &b) {
                 return on::out(ops::vpunpcklqdq(on::in(a), on::in(b)));
             },
             [](const bytes32 &a, const bytes32 &b) {
                 return on::out(ops::vpunpckhqdq(on::in(a), on::in(b)));
             },
         }},
        [](const bytes32 &a, const bytes32 &b, std::uint8_t imm) {
            return withimmediate(imm, [&](auto c) {
                return on::out(ops::template vperm2i128<decltype(c)::value>(on::in(a), on::in(b)));
            });
        },
        [](std::uint8_t *p, const bytes32 &v) {
            ops::storent(p, on::in(v));
            ops::fence();
        },
    };
}
