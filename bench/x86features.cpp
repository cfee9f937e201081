// What the processor has, asked at run time. Here, built for the x86-64
// baseline, rather than with the references that need the features, whose
// files are built for them and so might not run on a processor this is asked
// about.
#include "references.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace {

struct feature {
    const char *name;
    bool present;
};

// "the processor lacks A, B and C" for those of features it lacks, or empty.
std::string lacks(std::initializer_list<feature> features)
{
    std::vector<const char *> missing;
    for (const feature &f : features) {
        if (!f.present) {
            missing.push_back(f.name);
        }
    }
    std::string said;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        said += i == 0 ? "the processor lacks " : i + 1 == missing.size() ? " and " : ", ";
        said += missing[i];
    }
    return said;
}

} // namespace

std::string avx2lacks()
{
    __builtin_cpu_init();
    return lacks({{"AVX2", __builtin_cpu_supports("avx2") != 0}});
}

// VBMI is an extension of AVX-512's foundation, and the byte masks are
// AVX-512BW's: a processor with VBMI has both, but each is asked.
std::string gfnilacks()
{
    __builtin_cpu_init();
    return lacks({{"GFNI", __builtin_cpu_supports("gfni") != 0},
                  {"AVX-512 VBMI", __builtin_cpu_supports("avx512f") != 0 &&
                                       __builtin_cpu_supports("avx512bw") != 0 &&
                                       __builtin_cpu_supports("avx512vbmi") != 0}});
}

std::string gfniavx2lacks()
{
    __builtin_cpu_init();
    return lacks({{"GFNI", __builtin_cpu_supports("gfni") != 0},
                  {"AVX2", __builtin_cpu_supports("avx2") != 0}});
}
