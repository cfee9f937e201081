// The calls of bitplanes.h as a program makes them: the planes' size, the
// errors in the header's order of precedence, each call that fails writing
// nothing, their messages, and the method chosen for this processor.

#include "bitplanes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(size, is_eight_planes_a_byte_of_whole_bytes)
{
    const struct {
        std::size_t count, width, size;
    } cases[] = {
        {0, 2, 0},
        {1, 2, 16},
        {8, 2, 16},
        {9, 2, 32},
        {1, 1, 8},
        {300, 8, 64 * 38},
        {SIZE_MAX / 8 + 1, 8, 0}, // the elements' bytes overflow
        {SIZE_MAX / 8, 8, 0},     // the planes' bytes overflow, the elements' do not
        {SIZE_MAX, 1, 0},
        {16, 3, 0},
        {16, 0, 0},
        {16, 16, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bitplanes_size(c.count, c.width), c.size)
            << "count " << c.count << ", width " << c.width;
    }
    // The largest count whose planes fit: every size_t but the last seven
    // bytes' worth.
    EXPECT_EQ(bitplanes_size(SIZE_MAX - 7, 1), SIZE_MAX - 7);
}

// Where a call's pointers point: into a buffer of 2048 bytes, or null.
constexpr std::ptrdiff_t null = -1;

struct errorcase {
    const char *what;
    std::ptrdiff_t input;  // elements to transpose, planes to untranspose
    std::ptrdiff_t output; // planes to transpose into, elements to untranspose into
    std::size_t count;
    std::size_t width;
    std::size_t size; // of the planes
    int result;
};

// In the header's order: when more than one error applies, the first of its
// list is returned. 16 16-bit elements take 32 bytes, as do their planes.
const errorcase errorcases[] = {
    {"width 3", 0, 512, 16, 3, 1024, BITPLANES_ERROR_WIDTH},
    {"width 0", 0, 512, 16, 0, 1024, BITPLANES_ERROR_WIDTH},
    {"width 16", 0, 512, 16, 16, 1024, BITPLANES_ERROR_WIDTH},
    {"width 3 with no elements", 0, 512, 0, 3, 1024, BITPLANES_ERROR_WIDTH},
    {"width 3 before every other error", null, null, SIZE_MAX, 3, 0, BITPLANES_ERROR_WIDTH},
    {"elements' bytes overflow", 0, 512, SIZE_MAX / 2 + 1, 2, 1024, BITPLANES_ERROR_OVERFLOW},
    {"planes' bytes overflow", 0, 512, SIZE_MAX, 1, 1024, BITPLANES_ERROR_OVERFLOW},
    {"an overflow before a null pointer and no room", null, null, SIZE_MAX, 8, 0,
     BITPLANES_ERROR_OVERFLOW},
    {"null input", null, 512, 16, 2, 1024, BITPLANES_ERROR_NULL},
    {"null output", 0, null, 16, 2, 1024, BITPLANES_ERROR_NULL},
    {"a null pointer before no room", null, 512, 16, 2, 0, BITPLANES_ERROR_NULL},
    {"planes a byte short", 0, 512, 16, 2, 31, BITPLANES_ERROR_SIZE},
    {"planes of no bytes", 0, 512, 1, 2, 0, BITPLANES_ERROR_SIZE},
    {"planes short before overlapping", 0, 16, 16, 2, 31, BITPLANES_ERROR_SIZE},
    {"output starting inside the input", 0, 8, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"input starting inside the output", 8, 0, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"output's last byte the input's first", 31, 0, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"input's last byte the output's first", 0, 31, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"the same bytes", 0, 0, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"room beyond the planes over the elements", 512, 0, 16, 2, 1024, BITPLANES_OK},
    {"output right after the input", 0, 32, 16, 2, 32, BITPLANES_OK},
    {"input right after the output", 32, 0, 16, 2, 32, BITPLANES_OK},
    {"no elements and null pointers", null, null, 0, 2, 0, BITPLANES_OK},
};

class errors : public testing::TestWithParam<errorcase> {
protected:
    static constexpr std::uint8_t canary = 0xa5;

    // Runs f on the case's pointers into a buffer of canaries with random
    // bytes where the input is; returns what f returned, and whether a byte
    // outside the input (the output's, or any other) changed.
    template <class F>
    std::pair<int, bool> run(F f) const
    {
        const errorcase &c = GetParam();
        std::vector<std::uint8_t> memory(2048, canary);
        if (c.input != null) {
            for (std::size_t i = 0; i < 32; ++i) {
                memory[static_cast<std::size_t>(c.input) + i] = static_cast<std::uint8_t>(7 * i);
            }
        }
        const std::vector<std::uint8_t> before = memory;
        auto at = [&](std::ptrdiff_t p) { return p == null ? nullptr : memory.data() + p; };
        const int result = f(at(c.input), at(c.output));
        return {result, memory != before};
    }
};

void PrintTo(const errorcase &c, std::ostream *os)
{
    *os << c.what;
}

TEST_P(errors, transpose_returns_the_first_and_writes_nothing_on_failure)
{
    const errorcase &c = GetParam();
    const auto [result, written] = run([&](std::uint8_t *in, std::uint8_t *out) {
        return bitplanes_transpose(in, c.count, c.width, out, c.size);
    });
    EXPECT_EQ(result, c.result);
    if (c.result != BITPLANES_OK || c.count == 0) {
        EXPECT_FALSE(written) << "a call that returned " << result << " wrote";
    } else {
        EXPECT_TRUE(written) << "the call wrote no planes";
    }
}

TEST_P(errors, untranspose_returns_the_first_and_writes_nothing_on_failure)
{
    const errorcase &c = GetParam();
    const auto [result, written] = run([&](std::uint8_t *in, std::uint8_t *out) {
        return bitplanes_untranspose(in, c.size, c.count, c.width, out);
    });
    EXPECT_EQ(result, c.result);
    if (c.result != BITPLANES_OK || c.count == 0) {
        EXPECT_FALSE(written) << "a call that returned " << result << " wrote";
    } else {
        EXPECT_TRUE(written) << "the call wrote no elements";
    }
}

INSTANTIATE_TEST_SUITE_P(library, errors, testing::ValuesIn(errorcases),
                         [](const testing::TestParamInfo<errorcase> &p) {
                             std::string name = p.param.what;
                             for (char &c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

TEST(strerror, says_what_each_result_means_and_nothing_of_others)
{
    const std::string other = bitplanes_strerror(1);
    std::set<std::string> said;
    for (int result : {BITPLANES_OK, BITPLANES_ERROR_WIDTH, BITPLANES_ERROR_OVERFLOW,
                       BITPLANES_ERROR_NULL, BITPLANES_ERROR_SIZE, BITPLANES_ERROR_OVERLAP}) {
        const char *message = bitplanes_strerror(result);
        ASSERT_NE(message, nullptr);
        EXPECT_NE(message, other) << "result " << result;
        EXPECT_TRUE(said.insert(message).second) << "result " << result << " says " << message;
    }
    for (int result : {-6, INT_MIN, INT_MAX}) {
        EXPECT_EQ(bitplanes_strerror(result), other) << "result " << result;
    }
}

// The method this processor should run, asked independently of the library:
// named by the test's environment (the ARM builds run these tests on
// processors with and without NEON), or by the build, or on x86-64 read off
// the flags the kernel lists in /proc/cpuinfo.
std::string expectedmethod()
{
    if (const char *named = std::getenv("BITPLANES_EXPECTED_METHOD"); named != nullptr) {
        return named;
    }
    std::string built = BITPLANES_BUILT_METHOD;
    if (built != "cpuinfo") {
        return built;
    }
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string flag; words >> flag;) {
                flags.insert(flag);
            }
            break;
        }
    }
    auto has = [&](std::initializer_list<const char *> all) {
        for (const char *f : all) {
            if (flags.count(f) == 0) {
                return false;
            }
        }
        return true;
    };
    if (has({"gfni", "avx512f", "avx512bw", "avx512vbmi"})) {
        return "gfni-avx512";
    }
    if (has({"gfni", "avx2"})) {
        return "gfni-avx2";
    }
    return has({"avx2"}) ? "avx2" : "sse2";
}

TEST(choice, is_the_fastest_method_the_processor_runs)
{
    EXPECT_EQ(std::string(bitplanes_method()), expectedmethod());
}

} // namespace
