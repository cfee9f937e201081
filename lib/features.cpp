// What the processor has, asked at run time. Built for the processor's
// baseline, rather than with the methods that need the features, whose files
// are built for them and so might not run on a processor this is asked
// about.
#include "method.h"

#include <cstring>

#if defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace bitplanes {

bool runsalways()
{
    return true;
}

namespace {

// Which features each method needs, the fastest method's first.
constexpr requirement requirements[] = {
#if defined(__x86_64__)
    // VBMI is an extension of AVX-512's foundation, and the byte masks are
    // AVX-512BW's: a processor with VBMI has both, but each is asked.
    {"gfni-avx512", hasgfniavx512, {"gfni", "avx512f", "avx512bw", "avx512vbmi"}},
    {"gfni-avx2", hasgfniavx2, {"gfni", "avx2"}},
    {"avx2", hasavx2, {"avx2"}},
    {"sse2", runsalways, {}},
#elif defined(__arm__)
    // ARMv7-A does not promise NEON.
    {"neon", hasneon, {"neon"}},
#elif defined(__aarch64__)
    {"neon", runsalways, {}},
#elif defined(__wasm_simd128__)
    {"simd128", runsalways, {}},
#endif
    {"portable", runsalways, {}},
};

#if defined(__x86_64__) || defined(__arm__)
// Whether the processor has the feature of that name.
bool has(const char *feature)
{
#if defined(__x86_64__)
    // The compiler's test, which asks the processor and the system too
    // (AVX-512 is there only where the kernel saves its registers), takes a
    // feature's name as a literal alone.
#define BITPLANES_ASK(name)                                                                        \
    if (std::strcmp(feature, #name) == 0) {                                                        \
        return __builtin_cpu_supports(#name) != 0;                                                 \
    }
    __builtin_cpu_init();
    BITPLANES_ASK(avx2)
    BITPLANES_ASK(gfni)
    BITPLANES_ASK(avx512f)
    BITPLANES_ASK(avx512bw)
    BITPLANES_ASK(avx512vbmi)
#undef BITPLANES_ASK
#else
    // The kernel says whether this processor has NEON.
    if (std::strcmp(feature, "neon") == 0) {
        return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
    }
#endif
    return false;
}

// Whether the processor has every feature of the row whose test is runs.
bool hasall(bool (*runs)())
{
    for (const requirement &r : requirements) {
        if (r.runs != runs) {
            continue;
        }
        for (const char *feature : r.features) {
            if (feature != nullptr && !has(feature)) {
                return false;
            }
        }
        return true;
    }
    return false;
}
#endif

} // namespace

std::size_t requirementcount()
{
    return sizeof requirements / sizeof requirements[0];
}

const requirement &requirementat(std::size_t i)
{
    return requirements[i];
}

#if defined(__x86_64__)
bool hasavx2()
{
    return hasall(hasavx2);
}

bool hasgfniavx2()
{
    return hasall(hasgfniavx2);
}

bool hasgfniavx512()
{
    return hasall(hasgfniavx512);
}
#endif

#if defined(__arm__)
bool hasneon()
{
    return hasall(hasneon);
}
#endif

} // namespace bitplanes
