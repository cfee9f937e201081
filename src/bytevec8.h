// The byte-vector interface: picks one layer at compile time and brings its
// operations into scope. Code above this header never names a layer.
//
// Defining BITPLANES_PORTABLE_LAYER selects the portable layer on any
// processor. The layer each processor's build must run on is in
// cmake/targets.cmake, which the layer tests hold this choice to.
#pragma once

#if defined(BITPLANES_PORTABLE_LAYER)
#include "bytevec8portable.h"
namespace layer = portable;
#elif defined(__ARM_NEON)
#include "bytevec8neon.h"
namespace layer = neon;
#elif defined(__SSE2__)
#include "bytevec8sse2.h"
namespace layer = sse2;
#elif defined(__wasm_simd128__)
#include "bytevec8simd128.h"
namespace layer = simd128;
#else
#include "bytevec8portable.h"
namespace layer = portable;
#endif

using layer::bytevec8;
using layer::deinterleave16;
using layer::fillvec8;
using layer::loadvec8;
using layer::andvec8;
using layer::shlvec8;
using layer::paddvec8;
using layer::shrvec8;
using layer::storelanevec8;
using layer::getlanevec8;
