// The calls of bitplanes.h as a program makes them: the planes' size, the
// errors in the header's order of precedence, each call that fails writing
// nothing, their messages, and the method chosen for this processor; and
// what each method asks of the processor.

#include "bitplanes.h"
#include "libraryfiles.h"
#include "method.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        {16, 3, 48},
        {17, 3, 72},
        {16, 16, 256},
        {16, 0, 0},
        {SIZE_MAX / 8 + 1, 8, 0}, // the elements' bytes overflow
        {SIZE_MAX / 8, 8, 0},     // the planes' bytes overflow, the elements' do not
        {SIZE_MAX, 1, 0},
        {1, SIZE_MAX / 8 + 1, 0}, // the planes' count overflows
        {1, SIZE_MAX / 8, SIZE_MAX / 8 * 8},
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
// A case's stride that is the planes' own, ceil(count / 8): the case runs
// through the calls without a stride and through the strided ones.
constexpr std::size_t natural = 0;

struct errorcase {
    const char *what;
    std::ptrdiff_t elements; // those to transpose, or to untranspose into
    std::ptrdiff_t planes;   // those to transpose into, or to untranspose
    std::size_t count;
    std::size_t width;
    std::size_t size; // of the planes
    int result;
    std::size_t stride = natural;
};

// In the header's order: when more than one error applies, the first of its
// list is returned. 16 16-bit elements take 32 bytes, as do their planes; one
// takes 2 bytes, and its planes 16, whose padding the elements may not share.
// Planes 3 bytes apart span 15 * 3 + 2 bytes, 4 apart 62, the elements
// allowed in none of them.
const errorcase errorcases[] = {
    {"width 0", 0, 512, 16, 0, 1024, BITPLANES_ERROR_WIDTH},
    {"width 0 with no elements", 0, 512, 0, 0, 1024, BITPLANES_ERROR_WIDTH},
    {"width 0 before every other error", null, null, SIZE_MAX, 0, 0, BITPLANES_ERROR_WIDTH},
    {"width 0 before a bad stride", 0, 512, 16, 0, 1024, BITPLANES_ERROR_WIDTH, 1},
    {"elements' bytes overflow", 0, 512, SIZE_MAX / 2 + 1, 2, 1024, BITPLANES_ERROR_OVERFLOW},
    {"planes' bytes overflow", 0, 512, SIZE_MAX, 1, 1024, BITPLANES_ERROR_OVERFLOW},
    {"planes too many to count", 0, 512, 1, SIZE_MAX / 8 + 1, 1024, BITPLANES_ERROR_OVERFLOW},
    {"an overflow before a null pointer and no room", null, null, SIZE_MAX, 8, 0,
     BITPLANES_ERROR_OVERFLOW},
    {"planes' span overflows", 0, 512, 16, 2, 1024, BITPLANES_ERROR_OVERFLOW, SIZE_MAX / 15 + 1},
    {"null elements", null, 512, 16, 2, 1024, BITPLANES_ERROR_NULL},
    {"null planes", 0, null, 16, 2, 1024, BITPLANES_ERROR_NULL},
    {"a null pointer before no room", null, 512, 16, 2, 0, BITPLANES_ERROR_NULL},
    {"a null pointer before a stride too short", null, 512, 16, 2, 1024, BITPLANES_ERROR_NULL, 1},
    {"a stride a byte too short", 0, 512, 16, 2, 1024, BITPLANES_ERROR_STRIDE, 1},
    {"a stride too short before no room", 0, 512, 9, 2, 0, BITPLANES_ERROR_STRIDE, 1},
    {"a stride too short before overlapping", 0, 0, 16, 2, 1024, BITPLANES_ERROR_STRIDE, 1},
    {"planes a byte short", 0, 512, 16, 2, 31, BITPLANES_ERROR_SIZE},
    {"planes of no bytes", 0, 512, 1, 2, 0, BITPLANES_ERROR_SIZE},
    {"one element's planes a byte short", 0, 512, 1, 2, 15, BITPLANES_ERROR_SIZE},
    {"planes short before overlapping", 0, 16, 16, 2, 31, BITPLANES_ERROR_SIZE},
    {"planes 3 apart a byte short", 0, 512, 16, 2, 46, BITPLANES_ERROR_SIZE, 3},
    {"planes starting inside the elements", 0, 8, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"elements starting inside the planes", 8, 0, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"planes' last byte the elements' first", 31, 0, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"elements' last byte the planes' first", 0, 31, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"the same bytes", 0, 0, 16, 2, 32, BITPLANES_ERROR_OVERLAP},
    {"one element in its planes' padding", 8, 0, 1, 2, 16, BITPLANES_ERROR_OVERLAP},
    {"elements between planes 4 apart", 2, 0, 1, 2, 1024, BITPLANES_ERROR_OVERLAP, 4},
    {"elements in the last of planes 3 apart", 46, 0, 16, 2, 1024, BITPLANES_ERROR_OVERLAP, 3},
    {"room beyond the planes over the elements", 512, 0, 16, 2, 1024, BITPLANES_OK},
    {"planes right after the elements", 0, 32, 16, 2, 32, BITPLANES_OK},
    {"elements right after the planes", 32, 0, 16, 2, 32, BITPLANES_OK},
    {"one element right after its planes' padding", 16, 0, 1, 2, 16, BITPLANES_OK},
    {"no elements and null pointers", null, null, 0, 2, 0, BITPLANES_OK},
    {"no elements, whatever the stride", null, null, 0, 2, 0, BITPLANES_OK, 1},
    {"width 3", 0, 512, 16, 3, 48, BITPLANES_OK},
    {"width 16", 0, 512, 16, 16, 256, BITPLANES_OK},
    {"planes 3 apart, just room", 0, 512, 16, 2, 47, BITPLANES_OK, 3},
    {"elements right after planes 3 apart", 47, 0, 16, 2, 47, BITPLANES_OK, 3},
};

class errors : public testing::TestWithParam<errorcase> {
protected:
    static constexpr std::uint8_t canary = 0xa5;

    // Runs f on the case's pointers to the elements and the planes, into a
    // buffer of canaries with random bytes where input (the one of them f
    // reads) is; returns what f returned, and whether a byte outside the
    // input (the output's, or any other) changed.
    template <class F>
    std::pair<int, bool> run(std::ptrdiff_t input, F f) const
    {
        const errorcase &c = GetParam();
        std::vector<std::uint8_t> memory(2048, canary);
        if (input != null) {
            for (std::size_t i = 0; i < 32; ++i) {
                memory[static_cast<std::size_t>(input) + i] = static_cast<std::uint8_t>(7 * i);
            }
        }
        const std::vector<std::uint8_t> before = memory;
        auto at = [&](std::ptrdiff_t p) { return p == null ? nullptr : memory.data() + p; };
        const int result = f(at(c.elements), at(c.planes));
        return {result, memory != before};
    }
};

void PrintTo(const errorcase &c, std::ostream *os)
{
    *os << c.what;
}

// The calls a case runs through: without a stride where its stride is the
// planes' own, and always the strided ones, at its stride or the planes' own.
std::vector<std::string> callsof(const errorcase &c)
{
    if (c.stride == natural) {
        return {"without a stride", "strided"};
    }
    return {"strided"};
}

std::size_t strideof(const errorcase &c)
{
    return c.stride == natural ? c.count / 8 + (c.count % 8 != 0 ? 1 : 0) : c.stride;
}

TEST_P(errors, transpose_returns_the_first_and_writes_nothing_on_failure)
{
    const errorcase &c = GetParam();
    for (const std::string &call : callsof(c)) {
        const auto [result, written] =
            run(c.elements, [&](std::uint8_t *elements, std::uint8_t *planes) {
                return call == "strided"
                           ? bitplanes_transpose_strided(elements, c.count, c.width, planes,
                                                         strideof(c), c.size)
                           : bitplanes_transpose(elements, c.count, c.width, planes, c.size);
            });
        EXPECT_EQ(result, c.result) << call;
        if (c.result != BITPLANES_OK || c.count == 0) {
            EXPECT_FALSE(written) << call << ": a call that returned " << result << " wrote";
        } else {
            EXPECT_TRUE(written) << call << ": the call wrote no planes";
        }
    }
}

TEST_P(errors, untranspose_returns_the_first_and_writes_nothing_on_failure)
{
    const errorcase &c = GetParam();
    for (const std::string &call : callsof(c)) {
        const auto [result, written] =
            run(c.planes, [&](std::uint8_t *elements, std::uint8_t *planes) {
                return call == "strided"
                           ? bitplanes_untranspose_strided(planes, strideof(c), c.size, c.count,
                                                           c.width, elements)
                           : bitplanes_untranspose(planes, c.size, c.count, c.width, elements);
            });
        EXPECT_EQ(result, c.result) << call;
        if (c.result != BITPLANES_OK || c.count == 0) {
            EXPECT_FALSE(written) << call << ": a call that returned " << result << " wrote";
        } else {
            EXPECT_TRUE(written) << call << ": the call wrote no elements";
        }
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
    for (int result :
         {BITPLANES_OK, BITPLANES_ERROR_WIDTH, BITPLANES_ERROR_OVERFLOW, BITPLANES_ERROR_NULL,
          BITPLANES_ERROR_STRIDE, BITPLANES_ERROR_SIZE, BITPLANES_ERROR_OVERLAP}) {
        const char *message = bitplanes_strerror(result);
        ASSERT_NE(message, nullptr);
        EXPECT_NE(message, other) << "result " << result;
        EXPECT_TRUE(said.insert(message).second) << "result " << result << " says " << message;
    }
    for (int result : {-7, INT_MIN, INT_MAX}) {
        EXPECT_EQ(bitplanes_strerror(result), other) << "result " << result;
    }
}

// The flags of the processor the tests run on, asked independently of the
// library: those an emulator's test names (BITPLANES_CPU_FLAGS: under
// qemu-user /proc/cpuinfo is this machine's, not the emulated processor's),
// or those the kernel lists in /proc/cpuinfo.
std::set<std::string> cpuflags()
{
    std::string listed;
    if (const char *named = std::getenv("BITPLANES_CPU_FLAGS"); named != nullptr) {
        listed = named;
    } else {
        std::ifstream cpuinfo("/proc/cpuinfo");
        for (std::string line; std::getline(cpuinfo, line);) {
            if (line.rfind("flags", 0) == 0) {
                listed = line.substr(line.find(':') + 1);
                break;
            }
        }
    }
    std::istringstream words(listed);
    std::set<std::string> flags;
    for (std::string flag; words >> flag;) {
        flags.insert(flag);
    }
    return flags;
}

bool hasall(const std::set<std::string> &flags, const std::set<std::string> &features)
{
    return std::includes(flags.begin(), flags.end(), features.begin(), features.end());
}

// The library's row of what a method needs, or null.
const bitplanes::requirement *rowof(const std::string &method)
{
    for (std::size_t i = 0; i < bitplanes::requirementcount(); ++i) {
        if (method == bitplanes::requirementat(i).method) {
            return &bitplanes::requirementat(i);
        }
    }
    return nullptr;
}

std::set<std::string> featuresof(const bitplanes::requirement &row)
{
    std::set<std::string> features;
    for (const char *feature : row.features) {
        if (feature != nullptr) {
            features.insert(feature);
        }
    }
    return features;
}

// The method this processor should run, asked independently of the
// library's own test of the processor: named by the test's environment (the
// ARM builds run these tests on processors with and without NEON), or by the
// build, or on x86-64 the first of the build's methods whose row's features
// the processor's flags all list.
std::string expectedmethod()
{
    if (const char *named = std::getenv("BITPLANES_EXPECTED_METHOD"); named != nullptr) {
        return named;
    }
    std::string built = BITPLANES_BUILT_METHOD;
    if (built != "cpuinfo") {
        return built;
    }
    const std::set<std::string> flags = cpuflags();
    for (std::size_t i = 0; i < bitplanes::requirementcount(); ++i) {
        if (hasall(flags, featuresof(bitplanes::requirementat(i)))) {
            return bitplanes::requirementat(i).method;
        }
    }
    return "none";
}

TEST(choice, is_the_fastest_method_the_processor_runs)
{
    EXPECT_EQ(std::string(bitplanes_method()), expectedmethod());
}

// The features a file's compiler options enable: -mNAME and -mfpu=NAME enable
// NAME, and -mtune= only schedules; an option of another kind is returned in
// unread.
std::set<std::string> enabled(const std::string &options, std::vector<std::string> &unread)
{
    std::istringstream words(options);
    std::set<std::string> features;
    for (std::string option; words >> option;) {
        if (option.rfind("-mfpu=", 0) == 0) {
            features.insert(option.substr(6));
        } else if (option.rfind("-mtune=", 0) == 0) {
            continue;
        } else if (option.rfind("-m", 0) == 0 && option.find('=') == std::string::npos) {
            features.insert(option.substr(2));
        } else {
            unread.push_back(option);
        }
    }
    return features;
}

// Each method's runs is the test of its row, and its row asks for exactly the
// features its file (named as the method is, without hyphens) is built for,
// so that a method never runs on a processor without an instruction its file
// may hold; the library's other files are built for the baseline.
TEST(requirements, each_method_asks_for_what_its_file_is_built_for)
{
    std::set<std::string> methodfiles;
    for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
        const bitplanes::method &m = bitplanes::methodat(i);
        const bitplanes::requirement *row = rowof(m.name);
        ASSERT_NE(row, nullptr) << m.name << " has no row of what it needs";
        EXPECT_EQ(m.runs, row->runs) << m.name << " runs another test than its row's";
        std::string file = m.name;
        file.erase(std::remove(file.begin(), file.end(), '-'), file.end());
        file += ".cpp";
        methodfiles.insert(file);
        const auto built = std::find_if(std::begin(libraryfiles), std::end(libraryfiles),
                                        [&](const libraryfile &f) { return file == f.name; });
        ASSERT_NE(built, std::end(libraryfiles)) << m.name << ": the library has no " << file;
        std::vector<std::string> unread;
        EXPECT_EQ(enabled(built->options, unread), featuresof(*row))
            << m.name << ": " << file << " is built with \"" << built->options << "\"";
        EXPECT_EQ(unread, std::vector<std::string>{}) << file << ": options this test cannot read";
    }
    for (const libraryfile &f : libraryfiles) {
        std::vector<std::string> unread;
        if (methodfiles.count(f.name) == 0) {
            EXPECT_EQ(enabled(f.options, unread), std::set<std::string>{})
                << f.name << " is no method's, but is built with \"" << f.options << "\"";
            EXPECT_EQ(unread, std::vector<std::string>{})
                << f.name << ": options this test cannot read";
        }
    }
}

#if defined(__x86_64__)
// No method skips, or runs, but as the processor's flags say: each runs
// exactly where the processor has every feature of its row.
TEST(requirements, each_method_runs_where_the_processor_has_what_it_needs)
{
    const std::set<std::string> flags = cpuflags();
    for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
        const bitplanes::method &m = bitplanes::methodat(i);
        const bitplanes::requirement *row = rowof(m.name);
        ASSERT_NE(row, nullptr) << m.name << " has no row of what it needs";
        const bool has = hasall(flags, featuresof(*row));
        EXPECT_EQ(m.runs(), has) << m.name
                                 << (has ? " does not run, though the processor has "
                                         : " runs, though the processor lacks some of ")
                                 << m.needs;
    }
}
#endif

} // namespace
