// The byte-vector operations: each layer against hand-worked cases, and the
// build's native layer against the portable one over all inputs.

#include "bytevec8.h"
#include "bytevec8portable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using lanes8 = std::array<std::uint8_t, 8>;
using bytes3 = std::array<std::uint8_t, 3>;

// One layer's operations on plain lane arrays, so that layers can be set side
// by side. Template arguments (shift immediates, lane numbers) become ordinary
// arguments.
struct opset {
    // Shown as the parameter's value and as the suffix of the test's name, and copied from the
    // layer's own name constant.
    const char *name;
    // Reads all 32 bytes of block: sixteen two-byte elements, split into four vectors of eight
    // bytes.
    void (*deinterleave)(const std::uint8_t *block, lanes8 out[4]); // lo[0], lo[1], hi[0], hi[1]
    lanes8 (*fill)(std::uint8_t x);
    lanes8 (*load)(const std::uint8_t *p);
    lanes8 (*andop)(lanes8 a, lanes8 b);
    // Each lane of v is shifted by the same lane of amounts, taken as a signed byte: 1 shifts left
    // by one, 0xff (-1) shifts right by one.
    lanes8 (*shl)(lanes8 v, lanes8 amounts);
    lanes8 (*padd)(lanes8 a, lanes8 b);
    lanes8 (*shr)(lanes8 v, int n);                        // n from 1 to 8
    // Returns three bytes: the stored lane in the middle, and on each side the third argument,
    // which survives only if the store writes a single byte.
    bytes3 (*storelane)(lanes8 v, int lane, std::uint8_t); // stores into the middle byte
    unsigned (*getlane)(lanes8 v, int lane);
};

// Names a layer in test listings.
void PrintTo(const opset *ops, std::ostream *os)
{
    *os << ops->name;
}

// Calls f with std::integral_constant<int, value>, for value in first to first + 7.
template <int first, class F, int... i>
auto withconstant(int value, F f, std::integer_sequence<int, i...>)
{
    // f is compiled for all eight constants but runs only for the one equal to value. Its result
    // type is taken from the call with first, so results for the other constants must be
    // assignable to that type. The braces zero the result, and that zero is what comes back when
    // value is out of range, as with 9 where first is 1.
    decltype(f(std::integral_constant<int, first>{})) r{};
    ((value == first + i ? (void)(r = f(std::integral_constant<int, first + i>{})) : void()), ...);
    return r;
}
template <int first, class F>
auto withconstant(int value, F f)
{
    // Eight constants cover both uses: lanes 0 to 7 with first 0, and shift counts 1 to 8 with
    // first 1.
    return withconstant<first>(value, f, std::make_integer_sequence<int, 8>{});
}

// Builds an opset from the layer in namespace ns, in a namespace of its own named by pasting
// "opset" onto ns, so one text serves both layers. Vectors enter through from() and leave through
// to(), which reads them lane by lane with getlane; a broken load or lane read therefore shows up
// in the other operations too. The initialisers are positional and must follow the order of
// opset's fields. The outer lambdas capture nothing, which lets them convert to plain function
// pointers.
#define DEFINE_OPSET(ns)                                                                           \
    namespace ns##opset                                                                            \
    {                                                                                              \
        ns::bytevec8 from(lanes8 a)                                                                \
        {                                                                                          \
            return ns::loadvec8(a.data());                                                         \
        }                                                                                          \
        unsigned getlane(ns::bytevec8 v, int lane)                                                 \
        {                                                                                          \
            return withconstant<0>(                                                                \
                lane, [&](auto c) { return ns::getlanevec8<decltype(c)::value>(v); });             \
        }                                                                                          \
        lanes8 to(ns::bytevec8 v)                                                                  \
        {                                                                                          \
            lanes8 r;                                                                              \
            for (int i = 0; i < 8; ++i) {                                                          \
                r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(getlane(v, i));         \
            }                                                                                      \
            return r;                                                                              \
        }                                                                                          \
        const opset ops = {                                                                        \
            ns::name,                                                                              \
            [](const std::uint8_t *block, lanes8 out[4]) {                                         \
                ns::bytevec8 lo[2];                                                                \
                ns::bytevec8 hi[2];                                                                \
                ns::deinterleave16(block, lo, hi);                                                 \
                out[0] = to(lo[0]);                                                                \
                out[1] = to(lo[1]);                                                                \
                out[2] = to(hi[0]);                                                                \
                out[3] = to(hi[1]);                                                                \
            },                                                                                     \
            [](std::uint8_t x) { return to(ns::fillvec8(x)); },                                    \
            [](const std::uint8_t *p) { return to(ns::loadvec8(p)); },                             \
            [](lanes8 a, lanes8 b) { return to(ns::andvec8(from(a), from(b))); },                  \
            [](lanes8 v, lanes8 amounts) { return to(ns::shlvec8(from(v), from(amounts))); },      \
            [](lanes8 a, lanes8 b) { return to(ns::paddvec8(from(a), from(b))); },                 \
            [](lanes8 v, int n) {                                                                  \
                return withconstant<1>(                                                            \
                    n, [&](auto c) { return to(ns::shrvec8<decltype(c)::value>(from(v))); });      \
            },                                                                                     \
            [](lanes8 v, int lane, std::uint8_t around) {                                          \
                return withconstant<0>(lane, [&](auto c) {                                         \
                    bytes3 bytes = {around, around, around};                                       \
                    ns::storelanevec8<decltype(c)::value>(bytes.data(), 1, from(v));               \
                    return bytes;                                                                  \
                });                                                                                \
            },                                                                                     \
            [](lanes8 v, int lane) { return getlane(from(v), lane); },                             \
        };                                                                                         \
    }

// clang-format off
DEFINE_OPSET(portable)
DEFINE_OPSET(layer)
// clang-format on

bool hasnativelayer()
{
    // Making one side a std::string compares the characters of the names, not the addresses of two
    // arrays.
    return std::string(layer::name) != portable::name;
}

// Two hex digits a lane, lane 0 first: {0, 255, 16, ...} gives "00 ff 10 ...".
std::string describe(lanes8 v)
{
    std::string s;
    for (std::uint8_t x : v) {
        // A separating space, two digits and the terminating zero take four bytes, so eight leave
        // room to spare.
        char buf[8];
        (void)std::snprintf(buf, sizeof buf, "%s%02x", s.empty() ? "" : " ", unsigned{x});
        s += buf;
    }
    // The separator depends on s being empty, so the text neither starts nor ends with a space.
    return s;
}

// The expected name comes from the build as a macro. Without this check, a build that picked the
// portable layer by mistake would merely skip the native comparison below and still pass.
TEST(layer, is_the_one_this_build_targets)
{
    EXPECT_STREQ(layer::name, BITPLANES_EXPECTED_LAYER);
}

// Hand-worked cases, read off the instructions' effects.

class handworked : public testing::TestWithParam<const opset *> {};

// Each byte of the block holds its own index, so a lane's value tells which byte it came from: 18
// in lane 1 of hi[0] is byte 0 of element 9.
TEST_P(handworked, deinterleave_sends_each_byte_to_its_vector)
{
    std::uint8_t block[32];
    for (std::uint8_t i = 0; i < 32; ++i) {
        block[i] = i;
    }
    lanes8 v[4];
    // GetParam() is the layer under test; each case in this suite runs once for every entry of
    // alllayers().
    GetParam()->deinterleave(block, v);
    EXPECT_EQ(v[0], (lanes8{0, 2, 4, 6, 8, 10, 12, 14}));      // lo[0]: byte 0 of elements 0-7
    EXPECT_EQ(v[1], (lanes8{1, 3, 5, 7, 9, 11, 13, 15}));      // lo[1]: byte 1 of elements 0-7
    EXPECT_EQ(v[2], (lanes8{16, 18, 20, 22, 24, 26, 28, 30})); // hi[0]: byte 0 of elements 8-15
    EXPECT_EQ(v[3], (lanes8{17, 19, 21, 23, 25, 27, 29, 31})); // hi[1]: byte 1 of elements 8-15
}

TEST_P(handworked, fill_and_load)
{
    const opset &ops = *GetParam();
    EXPECT_EQ(ops.fill(1), (lanes8{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(ops.fill(0xff), (lanes8{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    alignas(16) const std::uint8_t bytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(ops.load(bytes), (lanes8{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The operations that take two vectors share one signature, so a single table drives them all.
TEST_P(handworked, binary_operations)
{
    struct binarycase {
        const char *what;
        // A pointer to a member of opset that is itself a function pointer: it picks the
        // operation, and the layer is supplied only when the case runs.
        lanes8 (*opset::*op)(lanes8, lanes8);
        lanes8 a, b, expected;
    };
    // Some lanes worked through: 0x81 shifted left by 1 is 0x102, which keeps 0x02; 0x80 shifted
    // by 0xff, that is -1, moves right to 0x40. In the wrapping padd, lane 1 is 0xff + 0x02 =
    // 0x101, kept as 0x01, with no carry into lane 2.
    const binarycase cases[] = {
        {"and keeps common bits",
         &opset::andop,
         {0xff, 0xf0, 0x0f, 0xaa, 0x55, 0x81, 0x00, 0x3c},
         {0x01, 0x3c, 0x3c, 0x55, 0x55, 0xff, 0xff, 0x01},
         {0x01, 0x30, 0x0c, 0x00, 0x55, 0x81, 0x00, 0x00}},
        {"shl by the lane-shift amounts",
         &opset::shl,
         {1, 1, 1, 1, 1, 1, 1, 1},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
        // Bits past bit 7 are lost; negative amounts shift right logically;
        // eight or more either way clears the lane.
        {"shl past the lane's ends",
         &opset::shl,
         {0x01, 0x81, 0xff, 0x80, 0xff, 0xff, 0x80, 0x5a},
         {7, 1, 8, 0xf9 /* -7 */, 0xf8 /* -8 */, 0x80 /* -128 */, 0xff /* -1 */, 0},
         {0x80, 0x02, 0x00, 0x01, 0x00, 0x00, 0x40, 0x5a}},
        {"padd sums pairs of a, then pairs of b",
         &opset::padd,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {10, 20, 30, 40, 50, 60, 70, 80},
         {3, 7, 11, 15, 30, 70, 110, 150}},
        {"padd wraps modulo 256",
         &opset::padd,
         {0x80, 0x80, 0xff, 0x02, 0xff, 0xff, 0x00, 0x00},
         {0x01, 0xff, 0x7f, 0x81, 0xc0, 0x40, 0xfe, 0x01},
         {0x00, 0x01, 0xfe, 0x00, 0x00, 0x00, 0x00, 0xff}},
    };
    for (const binarycase &c : cases) {
        // The parentheses around the member access are needed, since a call binds tighter than
        // ->*.
        EXPECT_EQ((GetParam()->*c.op)(c.a, c.b), c.expected) << c.what;
    }
}

TEST_P(handworked, shr_is_logical_and_clears_at_eight)
{
    // Half of these lanes have bit 7 set, which is what tells a logical shift from an arithmetic
    // one: 0xc3 by 1 must give 0x61, not 0xe1.
    const lanes8 v = {0x80, 0xff, 0x01, 0x5a, 0xc3, 0x7f, 0x02, 0xfe};
    EXPECT_EQ(GetParam()->shr(v, 1), (lanes8{0x40, 0x7f, 0x00, 0x2d, 0x61, 0x3f, 0x01, 0x7f}));
    EXPECT_EQ(GetParam()->shr(v, 7), (lanes8{0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01}));
    // Eight is the largest count the operation takes, and it shifts out every bit. The empty
    // braces stand for eight zero lanes.
    EXPECT_EQ(GetParam()->shr(v, 8), (lanes8{}));
}

TEST_P(handworked, lane_reads_and_stores)
{
    // The lanes all differ, so reading or storing the wrong one cannot pass unseen.
    const lanes8 v = {0x00, 0x07, 0x0c, 0x5b, 0xff, 0x80, 0x7f, 0x01};
    for (int lane = 0; lane < 8; ++lane) {
        const std::uint8_t x = v[static_cast<std::size_t>(lane)];
        // Zero-extended: 0xff reads as 255, never as a negative number.
        EXPECT_EQ(GetParam()->getlane(v, lane), unsigned{x}) << "lane " << lane;
        // The 0xa5 on either side must survive, so a store that wrote more than one byte would
        // fail here.
        EXPECT_EQ(GetParam()->storelane(v, lane, 0xa5), (bytes3{0xa5, x, 0xa5})) << "lane " << lane;
    }
}

// The layers the hand-worked cases run on. The portable one is listed once when the build has no
// native layer: a second entry would carry the same name, and GoogleTest refuses duplicate
// parameter names. The pointers refer to namespace-scope objects, so they stay valid for the whole
// run.
std::vector<const opset *> alllayers()
{
    std::vector<const opset *> layers = {&portableopset::ops};
    if (hasnativelayer()) {
        layers.push_back(&layeropset::ops);
    }
    return layers;
}

INSTANTIATE_TEST_SUITE_P(layers, handworked, testing::ValuesIn(alllayers()),
                         [](const testing::TestParamInfo<const opset *> &p) {
                             // The name becomes part of a test's name, so it has to consist of
                             // letters, digits and underscores.
                             return std::string(p.param->name);
                         });

// The native layer against the portable one over all inputs: every lane meets
// every value (every pair of values, for an operation on two vectors), with
// different values side by side, so that a lane which reads its neighbour's
// operand is caught too. Each check returns a description of the first
// difference, naming the lane, or an empty string.

template <class... T>
std::string cat(const T &...parts)
{
    // The fold below appends the parts to s from left to right, so a part can be a string literal
    // or a std::string, and numbers must go through std::to_string first.
    std::string s;
    (s += ... += parts);
    return s;
}

// Where native and model differ first, or an empty string.
std::string difference(const lanes8 &native, const lanes8 &model)
{
    // Stops at the lowest differing lane but prints both whole vectors, so that swapped or shifted
    // lanes can be recognised.
    for (std::size_t i = 0; i < 8; ++i) {
        if (native[i] != model[i]) {
            return cat("lane ", std::to_string(i), ": native ", describe(native), ", portable ",
                       describe(model));
        }
    }
    return "";
}

// Lane i holds v + step * i: as v runs from 0 to 255, every lane meets every
// value, and for an odd step no two lanes hold the same one.
lanes8 spreadvector(unsigned v, unsigned step = 37)
{
    // The sum is cut to eight bits: with v = 250 and step 37 the lanes start 250, 31, 68, since
    // 287 and 324 wrap. An odd step has no factor in common with 256, which is why the lanes stay
    // distinct.
    lanes8 r;
    for (unsigned i = 0; i < 8; ++i) {
        r[i] = static_cast<std::uint8_t>(v + step * i);
    }
    return r;
}

// Every pair of values in every lane under a lane-wise binary operation: lane
// i of the two operands holds (x + 37i, y + 101i) for all 2^16 pairs (x, y).
std::string alllanepairs(lanes8 (*opset::*op)(lanes8, lanes8), const opset &native,
                         const opset &model)
{
    for (unsigned x = 0; x < 256; ++x) {
        // The two operands use different steps, 37 and 101, so the gap between a lane's two values
        // changes from lane to lane: for x = y = 0, lane 1 holds 37 and 101, lane 2 holds 74 and
        // 202.
        const lanes8 a = spreadvector(x);
        for (unsigned y = 0; y < 256; ++y) {
            const lanes8 b = spreadvector(y, 101);
            // op selects the same field of both opsets, so the two layers get identical operands.
            const std::string d = difference((native.*op)(a, b), (model.*op)(a, b));
            if (!d.empty()) {
                // Gives both operands along with the results, enough to turn a failure into a
                // hand-worked case.
                return cat("a ", describe(a), ", b ", describe(b), ", ", d);
            }
        }
    }
    return "";
}

using check = std::string (*)(const opset &native, const opset &model);

// One entry for each operation, or pair of operations, to be compared. run takes the native layer
// first and the portable one second, the order in which difference() labels them, and returns an
// empty string when they agree.
const struct {
    const char *name;
    check run;
} exhaustive[] = {
    {"vld2.8 de-interleave",
     [](const opset &native, const opset &model) {
         // In the order of deinterleave's out slots, so index r below names the vector that
         // differs.
         const char *const vectors[4] = {"lo[0]", "lo[1]", "hi[0]", "hi[1]"};
         for (unsigned v = 0; v < 256; ++v) {
             std::uint8_t block[32];
             for (unsigned i = 0; i < 32; ++i) {
                 // The step is odd, so the 32 bytes of a block are all different and a byte sent
                 // to the wrong lane shows. As v runs through 256 values, each position meets
                 // every value.
                 block[i] = static_cast<std::uint8_t>(v + 37 * i);
             }
             lanes8 n[4];
             lanes8 m[4];
             native.deinterleave(block, n);
             model.deinterleave(block, m);
             for (int r = 0; r < 4; ++r) {
                 const std::string d = difference(n[r], m[r]);
                 if (!d.empty()) {
                     return cat("block starting ", std::to_string(v), ", ", vectors[r], " ", d);
                 }
             }
         }
         // Spelled as a std::string rather than "", because the lambda's return type is deduced
         // and has to match what cat returns above.
         return std::string();
     }},
    {"vmov.i8 fill",
     [](const opset &native, const opset &model) {
         for (unsigned x = 0; x < 256; ++x) {
             // The loop counter is wider than a byte on purpose: a std::uint8_t would wrap from
             // 255 to 0 and the loop would not end.
             const auto b = static_cast<std::uint8_t>(x);
             const std::string d = difference(native.fill(b), model.fill(b));
             if (!d.empty()) {
                 return cat("fill ", std::to_string(x), ", ", d);
             }
         }
         return std::string();
     }},
    {"vld1.8 load",
     [](const opset &native, const opset &model) {
         for (unsigned v = 0; v < 256; ++v) {
             const lanes8 bytes = spreadvector(v);
             const std::string d = difference(native.load(bytes.data()), model.load(bytes.data()));
             if (!d.empty()) {
                 return cat("load ", describe(bytes), ", ", d);
             }
         }
         return std::string();
     }},
    {"vand", [](const opset &native,
                const opset &model) { return alllanepairs(&opset::andop, native, model); }},
    {"vshl.u8 register form",
     [](const opset &native, const opset &model) {
         // The second operand supplies the amounts, so each lane meets all 256 of them: left
         // shifts, right shifts, and counts that clear the lane.
         return alllanepairs(&opset::shl, native, model);
     }},
    {"vpadd.i8",
     [](const opset &native, const opset &model) {
         // Every pair position of both operands meets all 2^16 pairs (x, y):
         // the even lanes take x, the odd ones y, each lane offset by its own
         // step, so that no two lanes of a and b hold the same value.
         for (unsigned x = 0; x < 256; ++x) {
             for (unsigned y = 0; y < 256; ++y) {
                 lanes8 a;
                 lanes8 b;
                 for (unsigned i = 0; i < 8; ++i) {
                     // padd adds neighbours within one operand, so it is the lanes of a pair that
                     // must run through all combinations, not the same lane of a and b. Lanes 0
                     // and 1 of a hold x and y + 37, which together take every pair of values.
                     const unsigned v = i % 2 == 0 ? x : y;
                     a[i] = static_cast<std::uint8_t>(v + 37 * i);
                     // The added 59 sets b apart from a in lane 0, where the steps contribute
                     // nothing: with x = 0, a[0] is 0 and b[0] is 59.
                     b[i] = static_cast<std::uint8_t>(v + 101 * i + 59);
                 }
                 const std::string d = difference(native.padd(a, b), model.padd(a, b));
                 if (!d.empty()) {
                     return cat("a ", describe(a), ", b ", describe(b), ", ", d);
                 }
             }
         }
         return std::string();
     }},
    {"vshr.u8 immediate",
     [](const opset &native, const opset &model) {
         // Covers the whole range that shr accepts. One operand and a fixed count need just 256
         // vectors for each n, where the two-operand checks need 65536.
         for (int n = 1; n <= 8; ++n) {
             for (unsigned v0 = 0; v0 < 256; ++v0) {
                 const lanes8 v = spreadvector(v0);
                 const std::string d = difference(native.shr(v, n), model.shr(v, n));
                 if (!d.empty()) {
                     return cat("#", std::to_string(n), " of ", describe(v), ", ", d);
                 }
             }
         }
         return std::string();
     }},
    {"vst1.8 single lane and vmov.u8 lane read",
     [](const opset &native, const opset &model) {
         for (unsigned v = 0; v < 256; ++v) {
             const lanes8 vec = spreadvector(v);
             for (int lane = 0; lane < 8; ++lane) {
                 // Comparing all three bytes of storelane also catches a write beside the target.
                 // The message names the lane and vector but not which of the two operations
                 // differed.
                 if (native.storelane(vec, lane, 0xa5) != model.storelane(vec, lane, 0xa5) ||
                     native.getlane(vec, lane) != model.getlane(vec, lane)) {
                     return cat("lane ", std::to_string(lane), " of ", describe(vec));
                 }
             }
         }
         return std::string();
     }},
};

TEST(nativelayer, equals_the_portable_layer_over_all_inputs)
{
    // Without a native layer both opsets hold the same functions, and the comparison would prove
    // nothing; the skip makes that visible in the results and leaves the test at once.
    if (!hasnativelayer()) {
        GTEST_SKIP() << "this build has no native layer: it runs on the portable one";
    }
    for (const auto &op : exhaustive) {
        // An expectation rather than an assertion, so a difference in one operation does not keep
        // the later ones from being checked.
        EXPECT_EQ(op.run(layeropset::ops, portableopset::ops), "") << op.name;
    }
}

} // namespace
