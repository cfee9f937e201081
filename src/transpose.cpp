#include "transpose.h"

#include "hexout.h"

#include <cstdio>

template <tracemode mode>
void transposeblock16(const std::uint8_t *block, unsigned j, std::uint8_t *planes, bytevec8 onemask,
                      bytevec8 laneshift)
{
    bytevec8 lo[2];
    bytevec8 hi[2];
    deinterleave16(block, lo, hi);
    if constexpr (mode == traced) {
        printvec8(lo[0]);
        printvec8(lo[1]);
        printvec8(hi[0]);
        printvec8(hi[1]);
        std::putchar('\n');
    }

    // Plane k of byte 0 starts at 32k, plane k of byte 1 256 bytes later; this
    // block owns bytes 2j (elements 0-7, from lo) and 2j+1 (8-15, from hi).
    std::uint8_t *byte0 = planes + 2 * j;
    std::uint8_t *byte1 = planes + 256 + 2 * j;
    // Unrolled, so that every store has a fixed offset and no pass is spent
    // on loop control.
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
        const bytevec8 glo0 = gatherlsb8(lo[0], onemask, laneshift);
        const bytevec8 glo1 = gatherlsb8(lo[1], onemask, laneshift);
        const bytevec8 ghi0 = gatherlsb8(hi[0], onemask, laneshift);
        const bytevec8 ghi1 = gatherlsb8(hi[1], onemask, laneshift);
        if constexpr (mode == traced) {
            std::printf("lo[0] = ");
            printvec8(glo0);
            std::printf("lo[1] = ");
            printvec8(glo1);
            std::printf("hi[0] = ");
            printvec8(ghi0);
            std::printf("hi[1] = ");
            printvec8(ghi1);
        }
        storelanevec8<0>(byte0, 32 * k, glo0);
        storelanevec8<0>(byte0, 32 * k + 1, ghi0);
        storelanevec8<0>(byte1, 32 * k, glo1);
        storelanevec8<0>(byte1, 32 * k + 1, ghi1);

        // Bring bit k+1 down to bit 0, so the mask stays the constant 1.
        lo[0] = shrvec8<1>(lo[0]);
        lo[1] = shrvec8<1>(lo[1]);
        hi[0] = shrvec8<1>(hi[0]);
        hi[1] = shrvec8<1>(hi[1]);
    }
}

template void transposeblock16<traced>(const std::uint8_t *, unsigned, std::uint8_t *, bytevec8,
                                       bytevec8);
template void transposeblock16<untraced>(const std::uint8_t *, unsigned, std::uint8_t *, bytevec8,
                                         bytevec8);
