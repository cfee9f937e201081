// Other ways to transpose the same 512 bytes into the same 16 planes, for
// measuring the kernel against: each writes every byte of the 512-byte plane
// buffer, whatever it held, and each is proven equal to the bit-by-bit model
// by the tests. They are not part of the program, whose kernel keeps its
// recipe.
#pragma once

#include <cstdint>
#include <string>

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
// 128-bit lane. Call only where avx2lacks() is empty.
void avx2transpose512(const std::uint8_t *input, std::uint8_t *planes);

// With GFNI, which transposes the 8x8 bits of every 64-bit lane in one
// instruction, between byte permutes (gfni.h): on AVX-512 with VBMI, eight
// registers of 64 bytes, each permute across two of them; call only where
// gfnilacks() is empty. And on AVX2, for processors with GFNI but not
// AVX-512: the network's interleaves in place of its shift-and-mask swaps;
// call only where gfniavx2lacks() is empty.
void gfnitranspose512(const std::uint8_t *input, std::uint8_t *planes);
void gfniavx2transpose512(const std::uint8_t *input, std::uint8_t *planes);

// What this processor lacks of what a reference above needs, as "the
// processor lacks GFNI and AVX-512 VBMI", or empty where it runs it: asked of
// the processor at run time, whatever the build was told.
std::string avx2lacks();
std::string gfnilacks();
std::string gfniavx2lacks();
#endif

// The two GFNI transpositions on the portable definitions of their
// instructions (x86portable.h), on any processor: slow, but every step of the
// native forms but the instructions themselves.
void gfniportabletranspose512(const std::uint8_t *input, std::uint8_t *planes);
void gfniavx2portabletranspose512(const std::uint8_t *input, std::uint8_t *planes);

#if defined(__ARM_NEON)
// The same network on NEON, with vzip for the interleaves and vbsl to merge
// the shifted bits.
void neontranspose512(const std::uint8_t *input, std::uint8_t *planes);
#endif
