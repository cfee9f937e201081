// Bit-plane transpose of 16-bit little-endian elements, one block of 16
// elements at a time.
//
// The plane buffer holds 16 planes of 32 bytes: plane 8b + k collects bit k of
// byte b of every element, and the bit of element n is bit n % 8 of byte n / 8
// of its plane. Block j (elements 16j to 16j+15) fills bytes 2j and 2j+1 of
// every plane.
#pragma once

#include "bytevec8.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The bytes of the lane-shift vector: lane i holds i, the bit each lane's bit
// 0 moves to.
alignas(16) inline constexpr std::uint8_t laneshiftbytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// What the kernel does beside computing: the traced form prints its trace,
// the untraced form has no trace code at all. A third form, the stepped one
// (transposeblock16stepped), prints the trace and also reports every
// instruction it runs to a reporter of its caller's. All three compute and
// store the same bytes.
enum tracemode { traced, untraced };

// The four vectors a block is loaded into, in the order the trace prints
// them and the stepped kernel numbers them: lo holds elements 0-7 and hi
// 8-15, [0] their low bytes and [1] their high bytes.
inline constexpr unsigned vectorcount = 4;
inline constexpr const char *vectornames[vectorcount] = {"lo[0]", "lo[1]", "hi[0]", "hi[1]"};
// A pass gathers one bit of every byte.
inline constexpr unsigned passcount = 8;

// Where block j's store puts the byte gathered from vector v in pass k, in
// the plane buffer: plane k of the low bytes (v = 0, 2) or 8 + k of the high
// bytes (v = 1, 3), byte 2j (lo) or 2j + 1 (hi). A block's bytes are block
// 0's moved on by 2j, which the kernel's stores take as a base of the
// block's and a constant for each store.
constexpr unsigned storeoffset(unsigned j, unsigned k, unsigned v)
{
    return 32 * (8 * (v % 2) + k) + 2 * j + v / 2;
}

// The instructions the stepped kernel reports.
enum class kernelstep : std::uint8_t { load, vand, vshl, vpadd, store, vshr };

constexpr const char *kernelstepname(kernelstep what)
{
    switch (what) {
    case kernelstep::load:
        return "load";
    case kernelstep::vand:
        return "vand";
    case kernelstep::vshl:
        return "vshl";
    case kernelstep::vpadd:
        return "vpadd";
    case kernelstep::store:
        return "store";
    case kernelstep::vshr:
        return "vshr";
    }
    return "";
}

// The recipe of a block, step by step, in the order the stepped kernel
// reports its instructions; the explorer walks these steps, and the mapping
// of the ARM machine code names each instruction by them. A step is one
// instruction on one vector, or the same instruction on several, one after
// another: before the passes, the load of the four vectors; then in each
// pass, each vector's gather in turn, an instruction a step; the four
// stores, in the order of the bytes they write; the four shifts.
struct recipestep {
    kernelstep what;
    unsigned count; // of vectors
    unsigned vectors[vectorcount];
};

inline constexpr recipestep recipebefore[] = {{kernelstep::load, 4, {0, 1, 2, 3}}};

// gatherlsb8's instructions, in the order it runs them.
inline constexpr kernelstep gatherkinds[] = {kernelstep::vand, kernelstep::vshl, kernelstep::vpadd,
                                             kernelstep::vpadd, kernelstep::vpadd};

inline constexpr recipestep storestep = {kernelstep::store, 4, {0, 2, 1, 3}};
inline constexpr recipestep shiftstep = {kernelstep::vshr, 4, {0, 1, 2, 3}};

inline constexpr auto recipepass = [] {
    std::array<recipestep, vectorcount * std::size(gatherkinds) + 2> steps{};
    std::size_t n = 0;
    for (unsigned v = 0; v < vectorcount; ++v) {
        for (const kernelstep what : gatherkinds) {
            steps[n++] = {what, 1, {v}};
        }
    }
    steps[n++] = storestep;
    steps[n++] = shiftstep;
    return steps;
}();

// How many instructions the stepped kernel reports for a block.
inline constexpr unsigned blockreports = [] {
    unsigned n = 0;
    for (const recipestep &step : recipebefore) {
        n += step.count;
    }
    for (const recipestep &step : recipepass) {
        n += passcount * step.count;
    }
    return n;
}();

// What the stepped kernel calls once for every instruction, in the order of
// the recipe: in block j and pass k, on vector v (0 to 3, vectornames'
// order), the vector the instruction produced; for a store, the gathered
// vector and the plane buffer offset its lane 0 went to.
using stepreporter = void (*)(kernelstep what, unsigned j, unsigned k, unsigned v, bytevec8 result,
                              unsigned offset);

// Where gatherlsb8 reports its instructions: nowhere, unless the stepped
// kernel asks.
struct noreport {
    void operator()(kernelstep /*what*/, bytevec8 /*result*/) const {}
};

// Returns a vector whose every lane holds the gathered byte of v: bit i of that
// byte is bit 0 of lane i of v. onemask holds 1 in every lane, laneshift holds
// i in lane i. Each instruction's result is also handed to report.
template <class reporter = noreport>
inline bytevec8 gatherlsb8(bytevec8 v, bytevec8 onemask, bytevec8 laneshift, reporter report = {})
{
    // Lane i keeps its bit 0 and moves it to bit i; three pairwise adds then
    // sum all eight lanes into every lane. The bits are distinct, so the sum
    // is their OR and never carries.
    bytevec8 s = andvec8(v, onemask);
    report(kernelstep::vand, s);
    s = shlvec8(s, laneshift);
    report(kernelstep::vshl, s);
    for (int add = 0; add < 3; ++add) {
        s = paddvec8(s, s);
        report(kernelstep::vpadd, s);
    }
    return s;
}

// Transposes the 32 bytes at block (block index j, 0 to 15) into the 512-byte
// plane buffer, writing its 32 bytes there and, when traced, printing the
// block's 37 trace lines. mode is traced or untraced.
template <tracemode mode = traced>
void transposeblock16(const std::uint8_t *block, unsigned j, std::uint8_t *planes, bytevec8 onemask,
                      bytevec8 laneshift);

// The traced kernel that also hands every instruction it runs to report.
void transposeblock16stepped(const std::uint8_t *block, unsigned j, std::uint8_t *planes,
                             bytevec8 onemask, bytevec8 laneshift, stepreporter report);
