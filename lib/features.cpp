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
#define BITPLANES_ROW(id, name, needs, ...) {name, runs##id, {__VA_ARGS__}},
constexpr requirement requirements[] = {BITPLANES_METHODS(BITPLANES_ROW)};
#undef BITPLANES_ROW

// Whether the processor has the feature of that name.
bool has([[maybe_unused]] const char *feature)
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
    BITPLANES_FEATURES(BITPLANES_ASK)
#undef BITPLANES_ASK
#elif defined(__arm__)
    // The kernel says whether this processor has NEON.
    if (std::strcmp(feature, "neon") == 0) {
        return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
    }
#endif
    return false;
}

// Whether the processor has every feature of the method's row.
bool hasall(const char *method)
{
    for (const requirement &r : requirements) {
        if (std::strcmp(r.method, method) != 0) {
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

} // namespace

std::size_t requirementcount()
{
    return sizeof requirements / sizeof requirements[0];
}

const requirement &requirementat(std::size_t i)
{
    return requirements[i];
}

#define BITPLANES_RUNS(id, name, ...)                                                              \
    bool runs##id()                                                                                \
    {                                                                                              \
        return hasall(name);                                                                       \
    }
BITPLANES_METHODS(BITPLANES_RUNS)
#undef BITPLANES_RUNS

} // namespace bitplanes
