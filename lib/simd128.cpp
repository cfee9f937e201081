// The network on WebAssembly's SIMD128, which a module built for it has
// wherever it runs at all.
#include "blocks.h"
#include "method.h"
#include "network.h"

#include <wasm_simd128.h>

namespace bitplanes {
namespace {

// Wraps 16-byte WebAssembly vector instructions as stateless static functions and passes them, as
// a type, to network::form, so the instruction set is settled at compile time. Loads fill a
// register, the zips, unzips, shifts and bitwise operations rearrange it, and the stores write
// back 16 bytes or one 8-byte half. Plain stores stand in for streaming ones, so the fence has
// nothing to order.
struct simd128ops {
    using vec = v128_t;
    static constexpr std::size_t lanes = 1;
    // No store here writes past the caches.
    static constexpr bool streams = false;
    // Passes of 64 elements for 4- and 8-byte elements: rows 8 bytes apart.
    template <std::size_t width>
    static constexpr std::size_t split = width < 4 ? 1 : 2;
    static vec load(const std::uint8_t *p) { return wasm_v128_load(p); }
    static vec loadlanes(const std::uint8_t *p, std::size_t /*pitch*/) { return wasm_v128_load(p); }
    static void store(std::uint8_t *p, vec v) { wasm_v128_store(p, v); }
    template <std::size_t s, std::size_t u>
    static void storeunit(std::uint8_t *p, vec v)
    {
        // Writes 8 bytes, not 16: u is 0 for the low half, 1 for the high.
        wasm_v128_store64_lane(p, v, u);
    }
    static void storent(std::uint8_t *p, vec v) { wasm_v128_store(p, v); }
    static void fence() {}
    static vec ziplo(vec a, vec b)
    {
        return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    }
    static vec ziphi(vec a, vec b)
    {
        return wasm_i8x16_shuffle(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                  31);
    }
    static vec unziplo(vec a, vec b)
    {
        // Even bytes of a, then of b: given ziplo(a, b) and ziphi(a, b), this returns a and
        // unziphi returns b.
        return wasm_i8x16_shuffle(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    }
    static vec unziphi(vec a, vec b)
    {
        return wasm_i8x16_shuffle(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    }
    template <int d>
    static vec shr(vec v)
    {
        // Each byte shifts alone, with the count taken modulo 8: d = 8 would leave v unchanged.
        return wasm_u8x16_shr(v, d);
    }
    template <int d>
    static vec shl(vec v)
    {
        return wasm_i8x16_shl(v, d);
    }
    static vec andv(vec a, vec b) { return wasm_v128_and(a, b); }
    static vec xorv(vec a, vec b) { return wasm_v128_xor(a, b); }
    static vec splat(std::uint8_t x) { return wasm_u8x16_splat(x); }
};

using simd128form = network::form<simd128ops>;

} // namespace

BITPLANES_METHOD(simd128, simd128form)

} // namespace bitplanes
