// The recipe of a block (transpose.h) as JSON text, made at compile time:
// the explorer's module hands it to the page with the kernel's reports, and
// the build writes it to recipe.json for the machine-code mapping. Both then
// walk the recipe as the kernel runs it rather than a copy of their own.
//
// {"vectors": the vectors' names,
//  "passes": how many passes,
//  "before": the steps before the passes, [kind, [vector, ...]] each,
//  "pass": the steps of each pass, likewise, in order,
//  "storeoffsets": for each pass, each vector's store offset in block 0,
//  "perblock": how many bytes further on each block's stores are}
#pragma once

#include "transpose.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// Text written at out, or, with out null, only counted.
struct recipewriter {
    char *out;
    std::size_t size;
};

constexpr void recipeput(recipewriter &w, std::string_view text)
{
    for (const char c : text) {
        if (w.out != nullptr) {
            w.out[w.size] = c;
        }
        ++w.size;
    }
}

constexpr void recipeput(recipewriter &w, unsigned value)
{
    char digits[10] = {};
    unsigned first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    recipeput(w, std::string_view(digits + first, sizeof digits - first));
}

// [["kind",[vector,...]],...]
constexpr void recipeputsteps(recipewriter &w, std::span<const recipestep> steps)
{
    recipeput(w, "[");
    for (std::size_t s = 0; s < steps.size(); ++s) {
        recipeput(w, s == 0 ? "[\"" : ",[\"");
        recipeput(w, kernelstepname(steps[s].what));
        recipeput(w, "\",[");
        for (unsigned i = 0; i < steps[s].count; ++i) {
            recipeput(w, i == 0 ? "" : ",");
            recipeput(w, steps[s].vectors[i]);
        }
        recipeput(w, "]]");
    }
    recipeput(w, "]");
}

constexpr void recipeputall(recipewriter &w)
{
    recipeput(w, "{\"vectors\":[");
    for (unsigned v = 0; v < vectorcount; ++v) {
        recipeput(w, v == 0 ? "\"" : ",\"");
        recipeput(w, vectornames[v]);
        recipeput(w, "\"");
    }
    recipeput(w, "],\"passes\":");
    recipeput(w, passcount);
    recipeput(w, ",\"before\":");
    recipeputsteps(w, recipebefore);
    recipeput(w, ",\"pass\":");
    recipeputsteps(w, recipepass);
    recipeput(w, ",\"storeoffsets\":[");
    for (unsigned k = 0; k < passcount; ++k) {
        recipeput(w, k == 0 ? "[" : ",[");
        for (unsigned v = 0; v < vectorcount; ++v) {
            recipeput(w, v == 0 ? "" : ",");
            recipeput(w, storeoffset(0, k, v));
        }
        recipeput(w, "]");
    }
    recipeput(w, "],\"perblock\":");
    recipeput(w, storeoffset(1, 0, 0) - storeoffset(0, 0, 0));
    recipeput(w, "}");
}

inline constexpr std::size_t recipejsonsize = [] {
    recipewriter w{nullptr, 0};
    recipeputall(w);
    return w.size;
}();

// The text, with a null after it.
inline constexpr std::array<char, recipejsonsize + 1> recipejson = [] {
    std::array<char, recipejsonsize + 1> text{};
    recipewriter w{text.data(), 0};
    recipeputall(w);
    return text;
}();
