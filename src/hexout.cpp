#include "hexout.h"

int printmem16(const std::uint8_t *p)
{
    // Each byte is promoted as unsigned, so no value prints with more than two digits.
    return std::printf("%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x\n", unsigned{p[0]},
                       unsigned{p[1]}, unsigned{p[2]}, unsigned{p[3]}, unsigned{p[4]},
                       unsigned{p[5]}, unsigned{p[6]}, unsigned{p[7]}, unsigned{p[8]},
                       unsigned{p[9]}, unsigned{p[10]}, unsigned{p[11]}, unsigned{p[12]},
                       unsigned{p[13]}, unsigned{p[14]}, unsigned{p[15]});
}
