// gatherlsb8 and the block kernel against the bit-by-bit model of the planes;
// the kernel as its observers see it, against the recipe; and the library's
// planes of the test vector against the program's.

#include "transpose.h"
#include "bitplanes.h"
#include "model.h"
#include "testvector.h"
#include "transposeblock16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct constants {
    bytevec8 onemask = fillvec8(1);
    bytevec8 laneshift = loadvec8(laneshiftbytes);
};

// The untraced kernel over all 16 blocks of a 512-byte input.
void transposeall(const std::uint8_t *input, std::uint8_t *planes)
{
    const constants c;
    for (unsigned j = 0; j < 16; ++j) {
        transposeblock16<untraced>(input + 32 * j, j, planes, c.onemask, c.laneshift);
    }
}

std::vector<std::uint8_t> modelof(const std::uint8_t *input)
{
    std::vector<std::uint8_t> planes(512, 0);
    modelplanes(input, 256, planes.data());
    return planes;
}

TEST(gatherlsb8, collects_bit0_of_lane_i_into_bit_i_of_every_lane)
{
    struct gathercase {
        std::uint8_t lanes[8];
        unsigned expected;
    };
    const gathercase cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x00},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0x01},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 0x80},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0xff},
        {{0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe}, 0x00}, // only bit 0 counts
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0x55},
        {{0xcb, 0xf1, 0x24, 0xb1, 0x69, 0xee, 0x99, 0x7a}, 0x5b},
    };
    const constants c;
    for (const gathercase &g : cases) {
        const bytevec8 r = gatherlsb8(loadvec8(g.lanes), c.onemask, c.laneshift);
        const unsigned lanes[8] = {getlanevec8<0>(r), getlanevec8<1>(r), getlanevec8<2>(r),
                                   getlanevec8<3>(r), getlanevec8<4>(r), getlanevec8<5>(r),
                                   getlanevec8<6>(r), getlanevec8<7>(r)};
        for (unsigned lane : lanes) {
            EXPECT_EQ(lane, g.expected) << "gathering 0x" << std::hex << g.expected;
        }
    }
}

// The kernel writes exactly its 32 bytes: the rest of a buffer filled with a
// marker stays untouched.
TEST(transposeblock16, writes_only_its_columns_with_uniform_blocks)
{
    const std::uint8_t marker = 0xa5;
    const constants c;
    for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xff}}) {
        for (unsigned j = 0; j < 16; ++j) {
            std::uint8_t block[32];
            std::memset(block, fill, sizeof block);
            std::uint8_t planes[512];
            std::memset(planes, marker, sizeof planes);
            transposeblock16<untraced>(block, j, planes, c.onemask, c.laneshift);
            for (unsigned i = 0; i < 512; ++i) {
                const bool owned = i % 32 / 2 == j;
                ASSERT_EQ(planes[i], owned ? fill : marker)
                    << "block " << j << " filled with " << unsigned{fill} << ", byte " << i;
            }
        }
    }
}

// Only bit k of byte b of element n set: only bit n % 8 of byte
// 32(8b + k) + n / 8 is set, for every such bit of the input.
TEST(transposeblock16, moves_every_single_bit_to_its_plane)
{
    for (unsigned n = 0; n < 256; ++n) {
        for (unsigned b = 0; b < 2; ++b) {
            for (unsigned k = 0; k < 8; ++k) {
                std::uint8_t input[512] = {};
                input[2 * n + b] = static_cast<std::uint8_t>(1U << k);
                std::uint8_t planes[512] = {};
                transposeall(input, planes);

                std::uint8_t expected[512] = {};
                expected[32 * (8 * b + k) + n / 8] = static_cast<std::uint8_t>(1U << (n % 8));
                ASSERT_EQ(std::memcmp(planes, expected, 512), 0)
                    << "element " << n << ", byte " << b << ", bit " << k;
            }
        }
    }
}

TEST(transposeblock16, matches_the_model_on_random_inputs)
{
    std::mt19937 rng(20261217); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::uint8_t input[512];
        for (std::uint8_t &x : input) {
            x = static_cast<std::uint8_t>(byte(rng));
        }
        std::vector<std::uint8_t> planes(512, 0x5a);
        transposeall(input, planes.data());
        ASSERT_EQ(planes, modelof(input)) << "round " << round;
    }
}

// A step as an observer of the kernel sees it: the instruction, its pass (-1
// before the passes) and its vectors.
struct seenstep {
    kernelstep what;
    int pass;
    std::vector<unsigned> vectors;
    bool operator==(const seenstep &) const = default;
};

// The recipe's steps, one block's, in order.
std::vector<seenstep> recipesteps()
{
    std::vector<seenstep> steps;
    const auto add = [&](const recipestep &step, int pass) {
        steps.push_back({step.what, pass, {step.vectors, step.vectors + step.count}});
    };
    for (const recipestep &step : recipebefore) {
        add(step, -1);
    }
    for (unsigned k = 0; k < passcount; ++k) {
        for (const recipestep &step : recipepass) {
            add(step, static_cast<int>(k));
        }
    }
    return steps;
}

// Sees the kernel run as an observer: its steps, named as the recipe names
// them, and at each pass's stores the plane buffer, which must have changed
// only at the four offsets storeoffset gives, to the four gathered bytes.
struct recorder {
    const std::uint8_t *planes;
    std::vector<seenstep> steps;
    std::vector<std::uint8_t> before;

    void loaded(unsigned /*j*/, bytevec8, bytevec8, bytevec8, bytevec8)
    {
        steps.push_back({kernelstep::load, -1, {0, 1, 2, 3}});
    }
    auto gather(unsigned /*j*/, unsigned k, unsigned v)
    {
        return [this, k, v](kernelstep what, bytevec8 /*result*/) {
            steps.push_back({what, static_cast<int>(k), {v}});
        };
    }
    void gathered(unsigned /*j*/, unsigned /*k*/, bytevec8, bytevec8, bytevec8, bytevec8)
    {
        before.assign(planes, planes + 512);
    }
    void stored(unsigned j, unsigned k, bytevec8 lo0, bytevec8 lo1, bytevec8 hi0, bytevec8 hi1)
    {
        steps.push_back({kernelstep::store,
                         static_cast<int>(k),
                         {storestep.vectors, storestep.vectors + storestep.count}});
        const unsigned bytes[4] = {getlanevec8<0>(lo0), getlanevec8<0>(lo1), getlanevec8<0>(hi0),
                                   getlanevec8<0>(hi1)};
        for (unsigned v = 0; v < 4; ++v) {
            const unsigned at = storeoffset(j, k, v);
            EXPECT_EQ(planes[at], bytes[v]) << "block " << j << ", pass " << k << ", vector " << v;
            before[at] = planes[at];
        }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), planes))
            << "block " << j << ", pass " << k << " stored elsewhere than storeoffset says";
    }
    void shifted(unsigned /*j*/, unsigned k, bytevec8, bytevec8, bytevec8, bytevec8)
    {
        steps.push_back({kernelstep::vshr, static_cast<int>(k), {0, 1, 2, 3}});
    }
};

TEST(transposeblock16, runs_the_recipe_and_stores_where_storeoffset_says)
{
    std::mt19937 rng(20260104); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    std::uniform_int_distribution<unsigned> byte(0, 255);
    const constants c;
    const std::vector<seenstep> recipe = recipesteps();
    for (unsigned j = 0; j < 16; ++j) {
        std::uint8_t block[32];
        for (std::uint8_t &x : block) {
            x = static_cast<std::uint8_t>(byte(rng));
        }
        std::uint8_t planes[512];
        std::memset(planes, 0x5a, sizeof planes);
        recorder seen{planes, {}, {}};
        transposeblock16observed(block, j, planes, c.onemask, c.laneshift, seen);
        ASSERT_EQ(seen.steps.size(), recipe.size()) << "block " << j;
        for (std::size_t i = 0; i < recipe.size(); ++i) {
            ASSERT_EQ(seen.steps[i], recipe[i])
                << "block " << j << ", step " << i << ": the kernel runs "
                << kernelstepname(seen.steps[i].what) << " of pass " << seen.steps[i].pass
                << " where the recipe has " << kernelstepname(recipe[i].what) << " of pass "
                << recipe[i].pass;
        }
    }
}

// For 256 16-bit elements, the library's planes are the program's plane
// buffer: the test vector through bitplanes_transpose, into a buffer that
// held other bytes, against the model and against the kernel's own buffer.
TEST(library, planes_of_the_test_vector_are_the_programs_plane_buffer)
{
    std::vector<std::uint8_t> planes(512, 0x5a);
    ASSERT_EQ(bitplanes_transpose(testvector512, 256, 2, planes.data(), planes.size()),
              BITPLANES_OK);
    EXPECT_EQ(planes, modelof(testvector512));
    std::vector<std::uint8_t> kernel(512, 0);
    transposeall(testvector512, kernel.data());
    EXPECT_EQ(planes, kernel);
}

} // namespace
