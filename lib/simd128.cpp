// The network on WebAssembly's SIMD128, which a module built for it has
// wherever it runs at all.
#include "legacy.h"
#include "method.h"
#include "network.h"

#include <wasm_simd128.h>

namespace bitplanes {
namespace {

struct simd128ops {
    using vec = v128_t;
    static vec load(const std::uint8_t *p) { return wasm_v128_load(p); }
    static void store(std::uint8_t *p, vec v) { wasm_v128_store(p, v); }
    static vec loadrow(const std::uint8_t *p) { return wasm_v128_load(p); }
    static void storerow(std::uint8_t *p, vec v) { wasm_v128_store(p, v); }
    static vec ziplo(vec a, vec b)
    {
        return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    }
    static vec ziphi(vec a, vec b)
    {
        return wasm_i8x16_shuffle(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                  31);
    }
    template <int d>
    static vec shr(vec v)
    {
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

struct kernel {
    static constexpr std::size_t count = 256;
    static void forward(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                        std::uint8_t *planes1, std::size_t stride1)
    {
        simd128transpose512(elements, planes0, stride0, planes1, stride1);
    }
    static void inverse(const std::uint8_t *planes0, std::size_t stride0,
                        const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
    {
        simd128untranspose512(planes0, stride0, planes1, stride1, elements);
    }
};

} // namespace

void simd128transpose512(const std::uint8_t *elements, std::uint8_t *planes0, std::size_t stride0,
                         std::uint8_t *planes1, std::size_t stride1)
{
    network::forward<simd128ops>(elements, planes0, stride0, planes1, stride1);
    network::forward<simd128ops>(elements + 256, planes0 + 16, stride0, planes1 + 16, stride1);
}

void simd128untranspose512(const std::uint8_t *planes0, std::size_t stride0,
                           const std::uint8_t *planes1, std::size_t stride1, std::uint8_t *elements)
{
    network::inverse<simd128ops>(planes0, stride0, planes1, stride1, elements);
    network::inverse<simd128ops>(planes0 + 16, stride0, planes1 + 16, stride1, elements + 256);
}

const method &simd128method()
{
    static constexpr method m = legacy::makemethod<kernel>(
        "simd128", runsalways, "SIMD128, which a module built for it has");
    return m;
}

} // namespace bitplanes
