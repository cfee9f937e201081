// The block kernel's definition, for the files that instantiate its forms:
// transpose.cpp the traced and untraced ones, steps.cpp the stepped one.
// The kernel is written once, and each form is an observer of it: what it
// prints or reports at each point of the recipe.
#pragma once

#include "hexout.h"
#include "transpose.h"

#include <cstdio>
#include <type_traits>

// An observer of the kernel has these hooks, which it calls in block j with
// four vectors in vectornames' order:
//   loaded(j, ...)      after the load, with the vectors;
//   gather(j, k, v)     the reporter of vector v's gather in pass k, as
//                       gatherlsb8 takes it;
//   gathered(j, k, ...) after pass k's four gathers, with their bytes;
//   stored(j, k, ...)   after pass k's four stores, with the same bytes;
//   shifted(j, k, ...)  after pass k's four shifts, with the vectors.
// Each hook is inlined into the kernel, so that hooks that do nothing leave
// nothing behind.

// The untraced form's: nothing at all.
struct untracedobserver {
    [[gnu::always_inline]] void loaded(unsigned /*j*/, const bytevec8 & /*lo0*/,
                                       const bytevec8 & /*lo1*/, const bytevec8 & /*hi0*/,
                                       const bytevec8 & /*hi1*/)
    {
    }
    [[gnu::always_inline]] noreport gather(unsigned /*j*/, unsigned /*k*/, unsigned /*v*/)
    {
        return {};
    }
    [[gnu::always_inline]] void gathered(unsigned /*j*/, unsigned /*k*/, bytevec8 /*lo0*/,
                                         bytevec8 /*lo1*/, bytevec8 /*hi0*/, bytevec8 /*hi1*/)
    {
    }
    [[gnu::always_inline]] void stored(unsigned /*j*/, unsigned /*k*/, bytevec8 /*lo0*/,
                                       bytevec8 /*lo1*/, bytevec8 /*hi0*/, bytevec8 /*hi1*/)
    {
    }
    [[gnu::always_inline]] void shifted(unsigned /*j*/, unsigned /*k*/, const bytevec8 & /*lo0*/,
                                        const bytevec8 & /*lo1*/, const bytevec8 & /*hi0*/,
                                        const bytevec8 & /*hi1*/)
    {
    }
};

// The traced form's: the trace, the block's four vectors as loaded and each
// pass's gathered bytes.
struct tracedobserver : untracedobserver {
    [[gnu::always_inline]] void loaded(unsigned /*j*/, const bytevec8 &lo0, const bytevec8 &lo1,
                                       const bytevec8 &hi0, const bytevec8 &hi1)
    {
        printvec8(lo0);
        printvec8(lo1);
        printvec8(hi0);
        printvec8(hi1);
        std::putchar('\n');
    }
    [[gnu::always_inline]] void gathered(unsigned /*j*/, unsigned /*k*/, bytevec8 lo0, bytevec8 lo1,
                                         bytevec8 hi0, bytevec8 hi1)
    {
        std::printf("lo[0] = ");
        printvec8(lo0);
        std::printf("lo[1] = ");
        printvec8(lo1);
        std::printf("hi[0] = ");
        printvec8(hi0);
        std::printf("hi[1] = ");
        printvec8(hi1);
    }
};

// The kernel, observed by observe. Inlined into each form, so that the
// traced and untraced ones carry nothing of the others.
template <class observer>
[[gnu::always_inline]] inline void transposeblock16observed(const std::uint8_t *block, unsigned j,
                                                            std::uint8_t *planes, bytevec8 onemask,
                                                            bytevec8 laneshift, observer &observe)
{
    bytevec8 lo[2];
    bytevec8 hi[2];
    deinterleave16(block, lo, hi);
    observe.loaded(j, lo[0], lo[1], hi[0], hi[1]);

    // This block's byte of plane 0 and of plane 8: each store is at a fixed
    // offset from one of them, that of block 0's store.
    std::uint8_t *low = planes + storeoffset(j, 0, 0);
    std::uint8_t *high = planes + storeoffset(0, 0, 1) + storeoffset(j, 0, 0);
    // Unrolled, so that every store has a fixed offset and no pass is spent
    // on loop control.
#pragma GCC unroll 8
    for (unsigned k = 0; k < passcount; ++k) {
        const bytevec8 glo0 = gatherlsb8(lo[0], onemask, laneshift, observe.gather(j, k, 0));
        const bytevec8 glo1 = gatherlsb8(lo[1], onemask, laneshift, observe.gather(j, k, 1));
        const bytevec8 ghi0 = gatherlsb8(hi[0], onemask, laneshift, observe.gather(j, k, 2));
        const bytevec8 ghi1 = gatherlsb8(hi[1], onemask, laneshift, observe.gather(j, k, 3));
        observe.gathered(j, k, glo0, glo1, ghi0, ghi1);
        storelanevec8<0>(low, storeoffset(0, k, 0), glo0);
        storelanevec8<0>(low, storeoffset(0, k, 2), ghi0);
        storelanevec8<0>(high, storeoffset(0, k, 1) - storeoffset(0, 0, 1), glo1);
        storelanevec8<0>(high, storeoffset(0, k, 3) - storeoffset(0, 0, 1), ghi1);
        observe.stored(j, k, glo0, glo1, ghi0, ghi1);

        // Bring bit k+1 down to bit 0, so the mask stays the constant 1.
        lo[0] = shrvec8<1>(lo[0]);
        lo[1] = shrvec8<1>(lo[1]);
        hi[0] = shrvec8<1>(hi[0]);
        hi[1] = shrvec8<1>(hi[1]);
        observe.shifted(j, k, lo[0], lo[1], hi[0], hi[1]);
    }
}

template <tracemode mode>
void transposeblock16(const std::uint8_t *block, unsigned j, std::uint8_t *planes, bytevec8 onemask,
                      bytevec8 laneshift)
{
    std::conditional_t<mode == traced, tracedobserver, untracedobserver> observe;
    transposeblock16observed(block, j, planes, onemask, laneshift, observe);
}
