// The program's fixed input: 256 little-endian 16-bit elements.
#pragma once

#include <cstdint>

// A 128-byte pattern written four times, so the elements repeat every 64.
extern const std::uint8_t testvector512[512];
