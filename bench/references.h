// Other ways to transpose the same 512 bytes into the same 16 planes, for
// measuring the kernel against: each writes every byte of the 512-byte plane
// buffer, whatever it held, and each is proven equal to the bit-by-bit model
// by the tests. They are not part of the program, whose kernel keeps its
// recipe.
#pragma once

#include <cstdint>

// Branch-free scalar: for each 8 elements and each byte of them, the eight
// bytes as one 64-bit word, transposed as an 8x8 bit matrix by three
// shift-and-mask swaps. Portable C++.
void swartranspose512(const std::uint8_t *input, std::uint8_t *planes);

#if defined(__x86_64__)
// The network on SSE2: a 16x16 byte transpose by four rounds of byte
// interleaves, which brings byte b of element 8g + i into lane g of row
// 2i + b, then an 8x8 bit transpose across rows by three shift-xor-and swap
// stages, after which row k of byte b is 16 bytes of plane 8b + k.
void sse2transpose512(const std::uint8_t *input, std::uint8_t *planes);
// The same network on AVX2, both 256-byte halves at once, one in each
// 128-bit lane. Call only where avx2supported() is true.
void avx2transpose512(const std::uint8_t *input, std::uint8_t *planes);
bool avx2supported();
#endif

#if defined(__ARM_NEON)
// The same network on NEON, with vzip for the interleaves and vbsl to merge
// the shifted bits.
void neontranspose512(const std::uint8_t *input, std::uint8_t *planes);
#endif
