// The built program, run as a process: its text, its exit status and its
// behaviour when output or memory fails.

#include "model.h"
#include "process.h"
#include "programcommand.h"
#include "testvector.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesof(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class program : public testing::Test {
protected:
    static void SetUpTestSuite() { run = new runresult(runprogram()); }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    static runresult *run;
};
runresult *program::run = nullptr;

TEST_F(program, prints_624_lines_and_succeeds)
{
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->err, "");
    ASSERT_FALSE(run->out.empty());
    EXPECT_EQ(run->out.back(), '\n');
    EXPECT_EQ(linesof(run->out).size(), 624U);
}

// Block 0 as published: the de-interleaved bytes, and the bytes gathered in
// passes 0, 1, 5 and 6.
TEST_F(program, traces_block_0_as_published)
{
    const std::vector<std::string> lines = linesof(run->out);
    ASSERT_GE(lines.size(), 37U);
    const std::vector<std::string> head = {"cb,f1,24,b1,69,ee,99,7a", "ff,79,7c,58,d2,dd,9a,86",
                                           "45,5f,a2,41,77,fd,19,38", "3e,df,43,25,ae,22,1a,2b",
                                           ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), head);

    struct passline {
        unsigned line; // 1-based, as in the block's trace
        const char *text;
    };
    const passline passes[] = {
        {6, "lo[0] = 5b,5b,5b,5b,5b,5b,5b,5b"},  {7, "lo[1] = 23,23,23,23,23,23,23,23"},
        {8, "hi[0] = 7b,7b,7b,7b,7b,7b,7b,7b"},  {9, "hi[1] = 8e,8e,8e,8e,8e,8e,8e,8e"},
        {10, "lo[0] = a1,a1,a1,a1,a1,a1,a1,a1"}, {11, "lo[1] = d1,d1,d1,d1,d1,d1,d1,d1"},
        {12, "hi[0] = 16,16,16,16,16,16,16,16"}, {13, "hi[1] = f7,f7,f7,f7,f7,f7,f7,f7"},
        {26, "lo[0] = be,be,be,be,be,be,be,be"}, {27, "lo[1] = 7,7,7,7,7,7,7,7"},
        {28, "hi[0] = b4,b4,b4,b4,b4,b4,b4,b4"}, {29, "hi[1] = b9,b9,b9,b9,b9,b9,b9,b9"},
        {33, "hi[1] = 6,6,6,6,6,6,6,6"},
    };
    for (const passline &p : passes) {
        EXPECT_EQ(lines[p.line - 1], p.text) << "line " << p.line;
    }
}

// The dump as published: plane p is rows 2p and 2p+1, each its eight values twice.
TEST_F(program, dumps_the_planes_as_published)
{
    const char *const planes[16] = {
        "5b,7b,de,e7,fa,3a,dd,76", "a1,16,b3,1f,82,4,3b,fc",  "24,33,a9,8c,23,e1,42,4e",
        "f1,e2,5a,34,3f,f0,0,47",  "ca,f2,39,d7,4f,de,d5,3e", "be,b4,fe,d5,f,ac,94,74",
        "b3,3b,ad,6b,94,45,87,8a", "6b,24,b2,12,bd,e4,7a,4f", "23,8e,23,a4,b1,6,1b,e5",
        "d1,f7,43,f6,90,73,cb,eb", "a5,1b,48,cd,77,92,59,a7", "6f,d3,dc,d5,3b,5b,64,51",
        "7f,43,b9,da,36,f9,e2,30", "7,b9,c,10,8f,f9,b,62",    "3f,6,ea,95,42,26,34,af",
        "f1,12,7f,3c,7c,18,e7,64",
    };
    const std::vector<std::string> lines = linesof(run->out);
    ASSERT_EQ(lines.size(), 624U);
    for (unsigned p = 0; p < 16; ++p) {
        const std::string row = std::string(planes[p]) + "," + planes[p];
        EXPECT_EQ(lines[592 + 2 * p], row) << "plane " << p;
        EXPECT_EQ(lines[592 + 2 * p + 1], row) << "plane " << p;
    }
}

TEST_F(program, prints_what_the_model_derives_from_the_test_vector)
{
    EXPECT_EQ(run->out, modeltext(testvector512));
}

TEST_F(program, prints_the_same_bytes_on_every_run)
{
    for (int again = 1; again <= 4; ++again) {
        const runresult r = runprogram();
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.out, run->out) << "run " << again + 1;
    }
}

TEST_F(program, ignores_its_arguments)
{
    const runresult withargs = runprogram({"-h", "--version", "/nonexistent", ""});
    EXPECT_EQ(withargs.status, 0);
    EXPECT_EQ(withargs.err, "");
    EXPECT_EQ(withargs.out, run->out);
}

// A standard output that cannot be written: the run goes to its end, then
// says so on standard error and fails.
TEST(programfailure, reports_unwritable_standard_output)
{
    struct outputcase {
        stdoutto out;
        const char *error;
    };
    const outputcase cases[] = {
        {stdoutto::devfull, "bitplanes: cannot write standard output: No space left on device\n"},
        {stdoutto::closed, "bitplanes: cannot write standard output: Bad file descriptor\n"},
    };
    for (const outputcase &c : cases) {
        const runresult r = runprogram({}, c.out);
        EXPECT_EQ(r.status, 1) << c.error;
        EXPECT_EQ(r.err, c.error);
    }
}

// One write fails with EIO and every later one succeeds, so the final flush
// does too: only the stream's error flag tells that text was lost.
TEST(programfailure, reports_a_write_that_failed_once)
{
    if (std::string(failwritepath).empty()) {
        GTEST_SKIP() << "a failing write is preloaded only on native, uninstrumented builds";
    }
    const runresult r = runprogram({}, stdoutto::capture, failwritepath);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bitplanes: cannot write standard output: Input/output error\n");
    // What the failed write carried is lost; the rest arrives unchanged.
    const std::string full = modeltext(testvector512);
    ASSERT_LT(r.out.size(), full.size());
    EXPECT_EQ(r.out, full.substr(full.size() - r.out.size()));
}

TEST(programfailure, reports_a_plane_buffer_it_cannot_allocate)
{
    if (std::string(failcallocpath).empty()) {
        GTEST_SKIP() << "a failing calloc is preloaded only on native, uninstrumented builds";
    }
    const runresult r = runprogram({}, stdoutto::capture, failcallocpath);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bitplanes: cannot allocate the 512-byte plane buffer\n");
}

} // namespace
