// The program's fixed input: 256 little-endian 16-bit elements.
#pragma once

#include <cstdint>

// A 128-byte pattern written four times, so the elements repeat every 64.
// (clang-tidy 14, reading a WebAssembly build, takes this declaration for a
// definition that may be initialized at run time; the definition is constant.)
extern const std::uint8_t testvector512[512]; // NOLINT(bugprone-dynamic-static-initializers)
