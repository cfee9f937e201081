// The byte-vector interface: picks one layer at compile time and brings its
// operations into scope. Code above this header never names a layer.
//
// Defining BITPLANES_PORTABLE selects the portable layer on any processor.
#pragma once

#if defined(__ARM_NEON) && !defined(BITPLANES_PORTABLE)
#include "bytevec8neon.h"
namespace layer = neon;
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
