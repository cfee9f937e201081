// The library's GFNI methods on the portable definitions of their
// instructions (lib/x86portable.h), on any processor: slow, but every step
// of the methods the native forms run but the instructions themselves, which
// tests/gfnitest.cpp proves equal to their definitions.
#pragma once

#include "method.h"

const bitplanes::method &portablegfniavx512();
const bitplanes::method &portablegfniavx2();
