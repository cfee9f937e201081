// The block kernel's definition, for the files that instantiate its forms:
// transpose.cpp the traced and untraced ones, steps.cpp the stepped one.
// Only the stepped form reports, to the reporter its caller passed down.
#pragma once

#include "hexout.h"
#include "transpose.h"

#include <cstdio>

// Where the stepped kernel's gathers report, naming the block, the pass and
// the vector; in the other forms, nowhere.
template <tracemode mode>
auto gatherreport(stepreporter report, unsigned j, unsigned k, unsigned v)
{
    if constexpr (mode == stepped) {
        return [=](kernelstep what, bytevec8 result) { report(what, j, k, v, result, 0); };
    } else {
        return noreport{};
    }
}

// The kernel in the form mode; report is called only when stepped. Inlined
// into each form, so that the traced and untraced ones carry no trace of it.
template <tracemode mode>
[[gnu::always_inline]] inline void
transposeblock16form(const std::uint8_t *block, unsigned j, std::uint8_t *planes, bytevec8 onemask,
                     bytevec8 laneshift, [[maybe_unused]] stepreporter report)
{
    bytevec8 lo[2];
    bytevec8 hi[2];
    deinterleave16(block, lo, hi);
    if constexpr (mode == stepped) {
        report(kernelstep::load, j, 0, 0, lo[0], 0);
        report(kernelstep::load, j, 0, 1, lo[1], 0);
        report(kernelstep::load, j, 0, 2, hi[0], 0);
        report(kernelstep::load, j, 0, 3, hi[1], 0);
    }
    if constexpr (mode != untraced) {
        printvec8(lo[0]);
        printvec8(lo[1]);
        printvec8(hi[0]);
        printvec8(hi[1]);
        std::putchar('\n');
    }

    // This block's byte of plane 0 and of plane 8: each store is at a fixed
    // offset from one of them, where block 0's store is from plane 0 or 8.
    std::uint8_t *low = planes + storeoffset(j, 0, 0);
    std::uint8_t *high = planes + storeoffset(0, 0, 1) + storeoffset(j, 0, 0);
    // Unrolled, so that every store has a fixed offset and no pass is spent
    // on loop control.
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
        const bytevec8 glo0 =
            gatherlsb8(lo[0], onemask, laneshift, gatherreport<mode>(report, j, k, 0));
        const bytevec8 glo1 =
            gatherlsb8(lo[1], onemask, laneshift, gatherreport<mode>(report, j, k, 1));
        const bytevec8 ghi0 =
            gatherlsb8(hi[0], onemask, laneshift, gatherreport<mode>(report, j, k, 2));
        const bytevec8 ghi1 =
            gatherlsb8(hi[1], onemask, laneshift, gatherreport<mode>(report, j, k, 3));
        if constexpr (mode != untraced) {
            std::printf("lo[0] = ");
            printvec8(glo0);
            std::printf("lo[1] = ");
            printvec8(glo1);
            std::printf("hi[0] = ");
            printvec8(ghi0);
            std::printf("hi[1] = ");
            printvec8(ghi1);
        }
        storelanevec8<0>(low, storeoffset(0, k, 0), glo0);
        storelanevec8<0>(low, storeoffset(0, k, 2), ghi0);
        storelanevec8<0>(high, storeoffset(0, k, 1) - storeoffset(0, 0, 1), glo1);
        storelanevec8<0>(high, storeoffset(0, k, 3) - storeoffset(0, 0, 1), ghi1);
        if constexpr (mode == stepped) {
            report(kernelstep::store, j, k, 0, glo0, storeoffset(j, k, 0));
            report(kernelstep::store, j, k, 2, ghi0, storeoffset(j, k, 2));
            report(kernelstep::store, j, k, 1, glo1, storeoffset(j, k, 1));
            report(kernelstep::store, j, k, 3, ghi1, storeoffset(j, k, 3));
        }

        // Bring bit k+1 down to bit 0, so the mask stays the constant 1.
        lo[0] = shrvec8<1>(lo[0]);
        lo[1] = shrvec8<1>(lo[1]);
        hi[0] = shrvec8<1>(hi[0]);
        hi[1] = shrvec8<1>(hi[1]);
        if constexpr (mode == stepped) {
            report(kernelstep::vshr, j, k, 0, lo[0], 0);
            report(kernelstep::vshr, j, k, 1, lo[1], 0);
            report(kernelstep::vshr, j, k, 2, hi[0], 0);
            report(kernelstep::vshr, j, k, 3, hi[1], 0);
        }
    }
}

template <tracemode mode>
void transposeblock16(const std::uint8_t *block, unsigned j, std::uint8_t *planes, bytevec8 onemask,
                      bytevec8 laneshift)
{
    static_assert(mode != stepped, "the stepped form is transposeblock16stepped");
    transposeblock16form<mode>(block, j, planes, onemask, laneshift, nullptr);
}
