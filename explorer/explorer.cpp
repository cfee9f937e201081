// The explorer's WebAssembly module: runs the stepped kernel over 512 bytes
// that the page writes into its memory, keeping every instruction the kernel
// reports for the page to read, while the kernel's trace and the dump go,
// one write at a time, to the page's fd_write.
#include "hexout.h"
#include "testvector.h"
#include "transpose.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// One reported instruction, as the page reads it: 16 bytes.
struct steprecord {
    std::uint8_t what; // a kernelstep
    std::uint8_t block;
    std::uint8_t pass;
    std::uint8_t vector; // 0 to 3: lo[0], lo[1], hi[0], hi[1]
    std::uint8_t lanes[8];
    std::uint16_t offset; // in the plane buffer, for a store
    std::uint16_t unused;
};
static_assert(sizeof(steprecord) == 16);

// A block reports 4 loads, then per pass 4 gathers of 5 instructions, 4
// stores and 4 shifts.
constexpr unsigned maxsteps = 16 * (4 + 8 * (4 * 5 + 4 + 4));
steprecord steps[maxsteps];
unsigned stepcount = 0;
alignas(16) std::uint8_t input[512];
alignas(16) std::uint8_t planes[512];

} // namespace

void reportstep(kernelstep what, unsigned j, unsigned k, unsigned v, bytevec8 result,
                unsigned offset)
{
    if (stepcount == maxsteps) {
        return;
    }
    steprecord &r = steps[stepcount++];
    r.what = static_cast<std::uint8_t>(what);
    r.block = static_cast<std::uint8_t>(j);
    r.pass = static_cast<std::uint8_t>(k);
    r.vector = static_cast<std::uint8_t>(v);
    const unsigned lanes[8] = {getlanevec8<0>(result), getlanevec8<1>(result),
                               getlanevec8<2>(result), getlanevec8<3>(result),
                               getlanevec8<4>(result), getlanevec8<5>(result),
                               getlanevec8<6>(result), getlanevec8<7>(result)};
    for (unsigned i = 0; i < 8; ++i) {
        r.lanes[i] = static_cast<std::uint8_t>(lanes[i]);
    }
    r.offset = static_cast<std::uint16_t>(offset);
    r.unused = 0;
}

extern "C" {

// Where the page writes the 512 input bytes before a run.
[[clang::export_name("input")]] std::uint8_t *inputbytes()
{
    return input;
}

// Transposes the input as the program does, with the stepped kernel, and
// prints what the program prints. Standard output is unbuffered, so that
// the page sees each piece of text while it knows how many steps came
// before it. Returns the number of steps.
[[clang::export_name("run")]] unsigned run()
{
    (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    stepcount = 0;
    std::memset(planes, 0, sizeof planes);
    const bytevec8 onemask = fillvec8(1);
    const bytevec8 laneshift = loadvec8(laneshiftbytes);
    for (unsigned j = 0; j < 16; ++j) {
        transposeblock16<stepped>(input + 32 * j, j, planes, onemask, laneshift);
    }
    for (unsigned r = 0; r < 32; ++r) {
        printmem16(planes + 16 * r);
    }
    return stepcount;
}

[[clang::export_name("steps")]] const steprecord *steplog()
{
    return steps;
}

[[clang::export_name("stepcount")]] unsigned stepsofar()
{
    return stepcount;
}

[[clang::export_name("planes")]] const std::uint8_t *planebuffer()
{
    return planes;
}

// The program's own input, which the page offers first.
[[clang::export_name("testvector")]] const std::uint8_t *testvector()
{
    return testvector512;
}

// The byte-vector layer this module was built on, as a C string.
[[clang::export_name("layer")]] const char *layername()
{
    return layer::name;
}
}
