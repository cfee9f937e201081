// The explorer's WebAssembly module: runs the stepped kernel over 512 bytes
// that the page writes into its memory, keeping every instruction the kernel
// reports and the plane buffer as each pass's stores left it. The kernel's
// trace and the dumps go, one write at a time, to the page's fd_write. It
// also describes itself to the page (the layout of a report, the recipe the
// reports follow, the name of each instruction and the code that runs it on
// this module's layer, the constant vectors, what a pairwise add sums), so
// that the page copies none of it.
#include "hexout.h"
#include "recipe.h"
#include "testvector.h"
#include "transpose.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// One reported instruction, as the page reads it (describe gives the layout).
struct steprecord {
    std::uint8_t what; // a kernelstep
    std::uint8_t block;
    std::uint8_t pass;
    std::uint8_t vector; // 0 to 3: lo[0], lo[1], hi[0], hi[1]
    std::uint8_t lanes[8];
    std::uint16_t offset; // in the plane buffer, for a store
    std::uint8_t plane;   // the plane and the byte of it that offset is
    std::uint8_t byte;
};

constexpr unsigned blocks = 16;
// The plane buffer: plane p is bytes 32p to 32p + 31.
constexpr unsigned planecount = 16;
constexpr unsigned planebytes = 32;
constexpr unsigned maxsteps = blocks * blockreports;
steprecord steps[maxsteps];
unsigned stepcount = 0;
alignas(16) std::uint8_t input[512];
alignas(16) std::uint8_t planes[512];

// The plane buffer as a pass's four stores left it, and the first report
// made after them: every report from that one on sees these bytes.
struct snapshot {
    unsigned from;
    std::uint8_t planes[512];
};
snapshot snapshots[blocks * passcount];
unsigned snapshotcount = 0;
const std::uint8_t noplanes[512] = {};

// Lane i holds bit i: the operand that describe's probes run a pairwise add on.
alignas(16) constexpr std::uint8_t probebits[8] = {1, 2, 4, 8, 16, 32, 64, 128};

// Lanes 0 to 7 of v.
void lanesof(bytevec8 v, std::uint8_t (&out)[8])
{
    const unsigned lanes[8] = {getlanevec8<0>(v), getlanevec8<1>(v), getlanevec8<2>(v),
                               getlanevec8<3>(v), getlanevec8<4>(v), getlanevec8<5>(v),
                               getlanevec8<6>(v), getlanevec8<7>(v)};
    for (unsigned i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(lanes[i]);
    }
}

bytevec8 onemask()
{
    return fillvec8(1);
}

bytevec8 laneshift()
{
    return loadvec8(laneshiftbytes);
}

// What the page needs to know of each kind of report beside its name: the
// ARM NEON instruction the kernel writes it as, and the layer's operation
// that runs it here with the code that operation runs, as each layer writes
// it: calls (or expressions), how often a call of the operation runs each,
// and what each does. A kernelstep left out of this switch fails the build.
struct code {
    const char *call;
    unsigned times;
    const char *what;
};

struct kindtext {
    const char *neon;
    const char *operation;
    code simd128[6]; // the rest empty
    code portable[1];
};

constexpr kindtext describekind(kernelstep what)
{
    switch (what) {
    case kernelstep::load:
        return {"vld2.8",
                "deinterleave16",
                {{"wasm_v128_load", 2, "the 32 bytes, 16 at a time"},
                 {"wasm_i8x16_shuffle", 4,
                  "each vector's eight bytes picked out of its half, even bytes or odd"}},
                {{"p[2 * i]", 1,
                  "lane i of lo[0]; p[2 * i + 1], p[16 + 2 * i] and p[17 + 2 * i] fill lo[1], "
                  "hi[0] and hi[1], for i from 0 to 7"}}};
    case kernelstep::vand:
        return {"vand",
                "andvec8",
                {{"wasm_v128_and", 1, "the AND of all 16 lanes at once"}},
                {{"a.lane[i] & b.lane[i]", 1, "for each of the eight lanes"}}};
    case kernelstep::vshl:
        return {
            "vshl.u8",
            "shlvec8",
            {{"wasm_i8x16_add", 1, "the shift amounts made table indexes"},
             {"wasm_i8x16_swizzle", 2,
              "the two bytes of each lane's multiplier, 2 to the power of 8 + its amount, "
              "looked up"},
             {"wasm_i8x16_shuffle", 1, "the two bytes put together: one 16-bit multiplier a lane"},
             {"wasm_u16x8_extend_low_u8x16", 1, "each lane widened to 16 bits"},
             {"wasm_i16x8_mul", 1,
              "each lane multiplied by its multiplier: shifted left by 8 + its amount"},
             {"wasm_i8x16_shuffle", 1,
              "bits 8-15 of each product kept: the lane shifted by its amount"}},
            {{"x << n", 1, "for each of the eight lanes, n its own amount"}}};
    case kernelstep::vpadd:
        return {"vpadd.i8",
                "paddvec8",
                {{"wasm_i64x2_shuffle", 1, "the two operands' eight lanes side by side"},
                 {"wasm_u16x8_extadd_pairwise_u8x16", 1,
                  "each pair of neighbouring lanes summed into 16 bits"},
                 {"wasm_i8x16_shuffle", 1, "the low byte of each sum: modulo 256"}},
                {{"a.lane[2 * i] + a.lane[2 * i + 1]", 1,
                  "result lane i, for i from 0 to 3; lanes 4-7 the same of b"}}};
    case kernelstep::store:
        return {"vst1.8",
                "storelanevec8",
                {{"wasm_v128_store8_lane", 1, "one lane stored at one byte address"}},
                {{"base[offset] = v.lane[lane]", 1, "one byte written"}}};
    case kernelstep::vshr:
        return {"vshr.u8 #1",
                "shrvec8",
                {{"wasm_u8x16_shr", 1, "all 16 lanes shifted right by one"}},
                {{"v.lane[i] >> n", 1, "for each of the eight lanes"}}};
    }
    return {};
}

constexpr kernelstep kinds[] = {kernelstep::load,  kernelstep::vand,  kernelstep::vshl,
                                kernelstep::vpadd, kernelstep::store, kernelstep::vshr};

constexpr bool simd128layer = std::string_view(layer::name) == "simd128";

// describe's text, JSON, written once. Its strings are the program's own,
// none with a quote or a backslash; text that does not fit is cut, which the
// page's JSON reader refuses.
char description[8192];
std::size_t described = 0;

void put(std::string_view text)
{
    const std::size_t n = std::min(text.size(), sizeof description - 1 - described);
    std::memcpy(description + described, text.data(), n);
    described += n;
}

void put(std::size_t value)
{
    char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    put(std::string_view(digits + first, sizeof digits - first));
}

void putstring(std::string_view text)
{
    put("\"");
    put(text);
    put("\"");
}

// ,"name":[lane 0, ..., lane 7]
void putlanes(std::string_view name, bytevec8 v)
{
    std::uint8_t lanes[8];
    lanesof(v, lanes);
    put(",");
    putstring(name);
    put(":[");
    for (unsigned i = 0; i < 8; ++i) {
        put(i == 0 ? "" : ",");
        put(std::size_t{lanes[i]});
    }
    put("]");
}

// ,"name":[[...],...]: rows of numbers, each row a list.
template <std::size_t rows, std::size_t columns>
void putrows(std::string_view name, const int (&values)[rows][columns])
{
    put(",");
    putstring(name);
    put(":[");
    for (std::size_t r = 0; r < rows; ++r) {
        put(r == 0 ? "[" : ",[");
        for (std::size_t c = 0; c < columns; ++c) {
            put(c == 0 ? "" : ",");
            if (values[r][c] < 0) {
                put("-");
            }
            put(static_cast<std::size_t>(values[r][c] < 0 ? -values[r][c] : values[r][c]));
        }
        put("]");
    }
    put("]");
}

// ,"name":offset
void putfield(std::string_view name, std::size_t offset)
{
    put(",");
    putstring(name);
    put(":");
    put(offset);
}

// {"id":..,"name":..,"neon":..,"operation":..,"here":[[call,times,what],...]}
void putkind(kernelstep what)
{
    const kindtext text = describekind(what);
    put("{\"id\":");
    put(std::size_t{static_cast<unsigned>(what)});
    put(",\"name\":");
    putstring(kernelstepname(what));
    put(",\"neon\":");
    putstring(text.neon);
    put(",\"operation\":");
    putstring(text.operation);
    put(",\"here\":[");
    const char *separator = "";
    for (const code &c : simd128layer ? std::span<const code>(text.simd128)
                                      : std::span<const code>(text.portable)) {
        if (c.call == nullptr) {
            break;
        }
        put(separator);
        put("[");
        putstring(c.call);
        put(",");
        put(std::size_t{c.times});
        put(",");
        putstring(c.what);
        put("]");
        separator = ",";
    }
    put("]}");
}

// The stepped kernel's reporter: records each instruction it runs.
void recordstep(kernelstep what, unsigned j, unsigned k, unsigned v, bytevec8 result,
                unsigned offset)
{
    if (stepcount == maxsteps) {
        return;
    }
    // A pass's stores are all made before the first of them is reported.
    const bool firststore =
        what == kernelstep::store &&
        (stepcount == 0 || steps[stepcount - 1].what != static_cast<std::uint8_t>(what));
    if (firststore && snapshotcount < blocks * passcount) {
        snapshot &s = snapshots[snapshotcount++];
        s.from = stepcount;
        std::memcpy(s.planes, planes, sizeof planes);
    }
    steprecord &r = steps[stepcount++];
    r.what = static_cast<std::uint8_t>(what);
    r.block = static_cast<std::uint8_t>(j);
    r.pass = static_cast<std::uint8_t>(k);
    r.vector = static_cast<std::uint8_t>(v);
    lanesof(result, r.lanes);
    r.offset = static_cast<std::uint16_t>(offset);
    r.plane = static_cast<std::uint8_t>(offset / planebytes);
    r.byte = static_cast<std::uint8_t>(offset % planebytes);
}

// The byte of a block each lane of each vector holds: the load run on a
// block whose byte i is i.
void putloadbytes()
{
    std::uint8_t probe[32];
    for (unsigned i = 0; i < 32; ++i) {
        probe[i] = static_cast<std::uint8_t>(i);
    }
    bytevec8 lo[2];
    bytevec8 hi[2];
    deinterleave16(probe, lo, hi);
    const bytevec8 loaded[4] = {lo[0], lo[1], hi[0], hi[1]};
    int bytes[4][8];
    for (unsigned v = 0; v < 4; ++v) {
        std::uint8_t lanes[8];
        lanesof(loaded[v], lanes);
        std::copy(std::begin(lanes), std::end(lanes), bytes[v]);
    }
    putrows("loadbytes", bytes);
}

// Where each gathered bit sits after each instruction of a gather: for the
// vector it starts from and the results of its AND, its shift and its three
// adds, for each lane, the lane each of bits 0 to 7 was loaded in, or -1
// for none. A gather run on a vector whose lane l alone holds a bit finds
// where lane l's bit goes.
void putgathertags(bytevec8 mask, bytevec8 shift)
{
    constexpr unsigned stages = 6;
    int tags[stages * 8][8];
    for (auto &row : tags) {
        std::fill(std::begin(row), std::end(row), -1);
    }
    for (unsigned from = 0; from < 8; ++from) {
        alignas(16) std::uint8_t lanes[8] = {};
        lanes[from] = 1;
        bytevec8 results[stages] = {loadvec8(lanes), {}, {}, {}, {}, {}};
        unsigned made = 1;
        gatherlsb8(results[0], mask, shift,
                   [&](kernelstep, bytevec8 result) { results[made++] = result; });
        for (unsigned stage = 0; stage < stages; ++stage) {
            lanesof(results[stage], lanes);
            for (unsigned lane = 0; lane < 8; ++lane) {
                for (unsigned bit = 0; bit < 8; ++bit) {
                    if ((lanes[lane] >> bit) & 1U) {
                        tags[8 * stage + lane][bit] = static_cast<int>(from);
                    }
                }
            }
        }
    }
    putrows("gathertags", tags);
}

} // namespace

extern "C" {

// Where the page writes the 512 input bytes before a run.
[[clang::export_name("input")]] std::uint8_t *inputbytes()
{
    return input;
}

// Transposes the input as the program does, with the stepped kernel, and
// prints the trace the program prints (not the dump: see printplanes).
// Standard output is unbuffered, so that the page sees each piece of text
// while it knows how many steps came before it. Returns the number of steps.
[[clang::export_name("run")]] unsigned run()
{
    (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    stepcount = 0;
    snapshotcount = 0;
    std::memset(planes, 0, sizeof planes);
    const bytevec8 mask = onemask();
    const bytevec8 shift = laneshift();
    for (unsigned j = 0; j < blocks; ++j) {
        transposeblock16stepped(input + 32 * j, j, planes, mask, shift, recordstep);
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

// The plane buffer as it stood once the first count reports were made.
[[clang::export_name("planesat")]] const std::uint8_t *planesat(unsigned count)
{
    const std::uint8_t *found = noplanes;
    for (unsigned s = 0; s < snapshotcount && snapshots[s].from < count; ++s) {
        found = snapshots[s].planes;
    }
    return found;
}

// Prints planesat(count) as the program dumps its plane buffer.
[[clang::export_name("printplanes")]] void printplanes(unsigned count)
{
    const std::uint8_t *p = planesat(count);
    for (unsigned r = 0; r < 32; ++r) {
        printmem16(p + 16 * r);
    }
}

// The program's own input, which the page offers first.
[[clang::export_name("testvector")]] const std::uint8_t *testvector()
{
    return testvector512;
}

// The module described for the page, as a JSON C string: the layer, the
// layout of a report, the recipe (recipe.h), each kind of report, the two
// constant vectors the kernel runs with, and the pairwise add run on one-bit
// probes (lane i of the probed operand holding bit i, the other operand
// zero), whose result lanes say which operand lanes each sums.
[[clang::export_name("describe")]] const char *describe()
{
    if (described > 0) {
        return description;
    }
    put("{\"layer\":");
    putstring(layer::name);
    put(",\"record\":{\"size\":");
    put(sizeof(steprecord));
    putfield("what", offsetof(steprecord, what));
    putfield("block", offsetof(steprecord, block));
    putfield("pass", offsetof(steprecord, pass));
    putfield("vector", offsetof(steprecord, vector));
    putfield("lanes", offsetof(steprecord, lanes));
    putfield("offset", offsetof(steprecord, offset));
    putfield("plane", offsetof(steprecord, plane));
    putfield("byte", offsetof(steprecord, byte));
    put("},\"recipe\":");
    put(recipejson.data());
    put(",\"kinds\":[");
    for (const kernelstep what : kinds) {
        put(what == kinds[0] ? "" : ",");
        putkind(what);
    }
    put("]");
    putlanes("onemask", onemask());
    putlanes("laneshift", laneshift());
    const bytevec8 probe = loadvec8(probebits);
    putlanes("addfirst", paddvec8(probe, fillvec8(0)));
    putlanes("addsecond", paddvec8(fillvec8(0), probe));
    putloadbytes();
    putgathertags(onemask(), laneshift());
    // How far a pass's shift moves the bits: the shift run on bit 7.
    put(",\"shift\":");
    put(std::size_t{7U - static_cast<unsigned>(std::countr_zero(
                             static_cast<unsigned>(getlanevec8<0>(shrvec8<1>(fillvec8(128))))))});
    put(",\"planes\":{\"count\":");
    put(std::size_t{planecount});
    put(",\"bytes\":");
    put(std::size_t{planebytes});
    put("}}");
    return description;
}
}
