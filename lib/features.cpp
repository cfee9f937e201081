// What the processor has, asked at run time. Built for the processor's
// baseline, rather than with the methods that need the features, whose files
// are built for them and so might not run on a processor this is asked
// about.
#include "method.h"

#if defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace bitplanes {

bool runsalways()
{
    return true;
}

#if defined(__x86_64__)
// The compiler's test asks the processor, and the system too: AVX-512 is
// there only where the kernel saves its registers.
bool hasavx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

bool hasgfniavx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("gfni") != 0 && __builtin_cpu_supports("avx2") != 0;
}

// VBMI is an extension of AVX-512's foundation, and the byte masks are
// AVX-512BW's: a processor with VBMI has both, but each is asked.
bool hasgfniavx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("gfni") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi") != 0;
}
#endif

#if defined(__arm__)
// ARMv7-A does not promise NEON; the kernel says whether this one has it.
bool hasneon()
{
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
}
#endif

} // namespace bitplanes
