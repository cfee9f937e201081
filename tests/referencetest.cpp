// The reference transpositions the benchmarks measure the kernel against,
// each against the bit-by-bit model of the planes.

#include "model.h"
#include "references.h"
#include "testvector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes512 = std::array<std::uint8_t, 512>;

struct reference {
    const char *name;
    void (*transpose)(const std::uint8_t *input, std::uint8_t *planes);
    std::string (*lacks)(); // what this processor lacks to run it, or empty
};

// Names a reference in test output.
void PrintTo(const reference &r, std::ostream *os)
{
    *os << r.name;
}

std::string nothing()
{
    return "";
}

// The GFNI transpositions run on the portable definitions of their
// instructions on every processor, and on the instructions where it has them.
const reference references[] = {
    {"scalar/swar", swartranspose512, nothing},
    {"portable/gfni", gfniportabletranspose512, nothing},
    {"portable/gfni-avx2", gfniavx2portabletranspose512, nothing},
#if defined(__x86_64__)
    {"reference/sse2", sse2transpose512, nothing},
    {"reference/avx2", avx2transpose512, avx2lacks},
    {"reference/gfni", gfnitranspose512, gfnilacks},
    {"reference/gfni-avx2", gfniavx2transpose512, gfniavx2lacks},
#endif
#if defined(__ARM_NEON)
    {"reference/neon", neontranspose512, nothing},
#endif
};

class transposition : public testing::TestWithParam<reference> {
protected:
    void SetUp() override
    {
        if (const std::string why = GetParam().lacks(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    // The planes of input, from a buffer that held something else before:
    // every byte must be written.
    bytes512 planesof(const bytes512 &input) const
    {
        bytes512 planes;
        planes.fill(0x5a);
        GetParam().transpose(input.data(), planes.data());
        return planes;
    }
};

bytes512 modelof(const bytes512 &input)
{
    bytes512 planes{};
    modelplanes(input.data(), 256, planes.data());
    return planes;
}

TEST_P(transposition, matches_the_model_on_fixed_inputs)
{
    std::vector<bytes512> inputs(3);
    inputs[0].fill(0x00);
    inputs[1].fill(0xff);
    std::copy(testvector512, testvector512 + 512, inputs[2].begin());
    for (const bytes512 &input : inputs) {
        EXPECT_EQ(planesof(input), modelof(input)) << "input starting " << unsigned{input[0]};
    }
}

// Only bit k of byte b of element n set: only bit n % 8 of byte
// 32(8b + k) + n / 8 is set.
TEST_P(transposition, moves_every_single_bit_to_its_plane)
{
    for (unsigned n = 0; n < 256; ++n) {
        for (unsigned b = 0; b < 2; ++b) {
            for (unsigned k = 0; k < 8; ++k) {
                bytes512 input{};
                input[2 * n + b] = static_cast<std::uint8_t>(1U << k);
                bytes512 expected{};
                expected[32 * (8 * b + k) + n / 8] = static_cast<std::uint8_t>(1U << (n % 8));
                ASSERT_EQ(planesof(input), expected)
                    << "element " << n << ", byte " << b << ", bit " << k;
            }
        }
    }
}

TEST_P(transposition, matches_the_model_on_random_inputs)
{
    std::mt19937 rng(512); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        bytes512 input;
        for (std::uint8_t &x : input) {
            x = static_cast<std::uint8_t>(byte(rng));
        }
        ASSERT_EQ(planesof(input), modelof(input)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(references, transposition, testing::ValuesIn(references),
                         [](const testing::TestParamInfo<reference> &p) {
                             std::string name = p.param.name;
                             for (char &c : name) {
                                 c = c == '/' || c == '-' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
