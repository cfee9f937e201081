// Draws the two figures of the README and the docs: road.svg, the road of
// block 0 from its input bytes to the plane buffer, from the block's trace as
// the program prints it (read on standard input) and, for the steps inside pass 0's
// first gather, which the program does not print, from what the stepped
// kernel reports; and planes.svg, the sixteen planes as a bitmap, from the
// program's dump of the plane buffer. It draws nothing, and fails, unless the
// program printed 624 lines and every line it draws from is what the stepped
// kernel computes from the test vector.
//
// Usage: bitplanes | bitplanes-figures DIRECTORY

#include "testvector.h"
#include "transpose.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using lanes8 = std::array<unsigned, 8>;

// Says why on standard error, from any number of pieces, and ends the run.
template <class... T>
[[noreturn]] void fail(const T &...why)
{
    std::cerr << "bitplanes-figures: ";
    (std::cerr << ... << why) << "\n";
    std::exit(1);
}

// The values of a line of comma-separated hexadecimal numbers, after prefix.
std::vector<unsigned> hexvalues(const std::string &line, const std::string &prefix,
                                std::size_t count)
{
    if (line.compare(0, prefix.size(), prefix) != 0) {
        fail("expected a line starting \"", prefix, "\", read \"", line, "\"");
    }
    std::vector<unsigned> values;
    std::istringstream in(line.substr(prefix.size()));
    for (std::string item; std::getline(in, item, ',');) {
        const bool digits = std::all_of(item.begin(), item.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        });
        if (item.empty() || item.size() > 2 || !digits) {
            fail("not a byte in hexadecimal: \"", item, "\" in \"", line, "\"");
        }
        const unsigned long v = std::strtoul(item.c_str(), nullptr, 16);
        values.push_back(static_cast<unsigned>(v));
    }
    if (values.size() != count) {
        fail("expected ", count, " values in \"", line, "\"");
    }
    return values;
}

lanes8 vector8(const std::string &line, const std::string &prefix = "")
{
    const std::vector<unsigned> v = hexvalues(line, prefix, 8);
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

std::string hex(unsigned v)
{
    char buf[4];
    (void)std::snprintf(buf, sizeof buf, "%02x", v);
    return buf;
}

// As the program prints a byte: no leading zero.
std::string hexvalue(unsigned v)
{
    char buf[4];
    (void)std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

std::string binary(unsigned v)
{
    std::string s;
    for (int bit = 7; bit >= 0; --bit) {
        s += (v >> bit & 1U) != 0 ? '1' : '0';
    }
    return s;
}

// Colours and type shared by both figures. Each figure draws its own light
// card, so that it reads the same on a light page and on a dark one.
const char *const style = R"(<style>
  text { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "DejaVu Sans Mono", monospace; font-size: 12px; fill: #1f2328; }
  .title { font-family: system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif; font-size: 15px; font-weight: bold; }
  .note { font-family: system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif; font-size: 12px; fill: #57606a; }
  .small { font-size: 10px; fill: #57606a; }
  .card { fill: #ffffff; stroke: #d0d7de; }
  .low { fill: #ddf4ff; stroke: #0969da; }
  .high { fill: #fff1e5; stroke: #bc4c00; }
  .empty { fill: #f6f8fa; stroke: #d0d7de; stroke-dasharray: 2 2; }
  .cell { fill: #f6f8fa; stroke: #d0d7de; }
  .tag { font-size: 9px; }
  .l0 { fill: #ffd8a8; } .l1 { fill: #a5d8ff; } .l2 { fill: #b2f2bb; } .l3 { fill: #ffec99; }
  .l4 { fill: #d0bfff; } .l5 { fill: #ffc9c9; } .l6 { fill: #e9ecef; } .l7 { fill: #96f2d7; }
  .one { fill: #1f2328; }
  .zero { fill: #eaeef2; }
  .mark { stroke: #0969da; stroke-width: 1; stroke-opacity: 0.7; }
  .periodmark { stroke: #cf222e; stroke-width: 1.5; }
  .period { font-size: 10px; fill: #cf222e; font-weight: bold; }
  .pair { stroke: #0969da; stroke-width: 1; }
  .pairrepeat { stroke: #8c959f; stroke-width: 1; stroke-dasharray: 3 2; }
  .arrow { stroke: #57606a; stroke-width: 1.2; fill: none; marker-end: url(#head); }
</style>
<defs><marker id="head" viewBox="0 0 8 8" refX="7" refY="4" markerWidth="7" markerHeight="7" orient="auto"><path d="M0,0 L8,4 L0,8 z" fill="#57606a"/></marker></defs>
)";

// A figure of the given width and label (its title, and the text a screen
// reader gives); its height is known once everything is drawn.
class svg {
public:
    svg(int width, std::string label) : width_(width), label_(std::move(label)) {}
    void rect(double x, double y, double w, double h, const char *cls)
    {
        body_ << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h
              << "\" rx=\"2\" class=\"" << cls << "\"/>\n";
    }
    void text(double x, double y, const std::string &s, const char *cls = "",
              const char *anchor = "start")
    {
        body_ << "<text x=\"" << x << "\" y=\"" << y << "\"";
        if (*cls != '\0') {
            body_ << " class=\"" << cls << "\"";
        }
        if (std::string(anchor) != "start") {
            body_ << " text-anchor=\"" << anchor << "\"";
        }
        body_ << ">" << s << "</text>\n";
    }
    void line(double x1, double y1, double x2, double y2, const char *cls)
    {
        body_ << "<line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2
              << "\" class=\"" << cls << "\"/>\n";
    }
    void arrow(double x1, double y1, double x2, double y2)
    {
        body_ << "<path d=\"M" << x1 << "," << y1 << " L" << x2 << "," << y2
              << "\" class=\"arrow\"/>\n";
    }
    // A box with a value centred in it.
    void box(double x, double y, double w, double h, const char *cls, const std::string &s)
    {
        rect(x, y, w, h, cls);
        text(x + w / 2, y + h / 2 + 4, s, "", "middle");
    }
    void write(const std::string &path, int height)
    {
        std::ostringstream out;
        out << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width_ << R"(" height=")"
            << height << R"(" viewBox="0 0 )" << width_ << ' ' << height
            << R"(" role="img" aria-label=")" << label_ << "\">\n"
            << "<title>" << label_ << "</title>\n"
            << style << "<rect x=\"0.5\" y=\"0.5\" width=\"" << width_ - 1 << "\" height=\""
            << height - 1 << "\" rx=\"6\" class=\"card\"/>\n"
            << body_.str() << "</svg>\n";
        std::FILE *f = std::fopen(path.c_str(), "w");
        if (f == nullptr || std::fputs(out.str().c_str(), f) < 0 || std::fclose(f) != 0) {
            fail("cannot write ", path);
        }
    }

private:
    int width_;
    std::string label_;
    std::ostringstream body_;
};

// Every instruction the stepped kernel reports, with its lanes.
struct kernelrecord {
    kernelstep what;
    unsigned j, k, v;
    lanes8 lanes;
};
std::vector<kernelrecord> kernelrecords;

lanes8 lanesof(bytevec8 v)
{
    return {getlanevec8<0>(v), getlanevec8<1>(v), getlanevec8<2>(v), getlanevec8<3>(v),
            getlanevec8<4>(v), getlanevec8<5>(v), getlanevec8<6>(v), getlanevec8<7>(v)};
}

// The stepped kernel's reporter: keeps each instruction with its lanes.
void recordstep(kernelstep what, unsigned j, unsigned k, unsigned v, bytevec8 result,
                unsigned /*offset*/)
{
    kernelrecords.push_back({what, j, k, v, lanesof(result)});
}

// Which lanes of its operand each lane of the kernel's pairwise add, with one
// register as both operands, sums: bit s of lane r is set when r sums lane s.
// Learnt from the add itself, run on a vector with a one in lane s alone.
lanes8 pairwisesums()
{
    lanes8 sums{};
    for (unsigned s = 0; s < 8; ++s) {
        std::uint8_t probe[8] = {};
        probe[s] = 1;
        const bytevec8 v = loadvec8(probe);
        const lanes8 sum = lanesof(paddvec8(v, v));
        for (unsigned r = 0; r < 8; ++r) {
            sums[r] |= sum[r] != 0 ? 1U << s : 0U;
        }
    }
    return sums;
}

// For each lane of a vector in the gather, the lane each of its bits was
// loaded in, or -1 for a bit that holds no gathered bit.
using lanetags = std::array<std::array<int, 8>, 8>;

lanetags notags()
{
    lanetags tags{};
    for (auto &lane : tags) {
        lane.fill(-1);
    }
    return tags;
}

// The tags after a pairwise add: each lane holds the bits of the lanes it sums.
lanetags addtags(const lanetags &before, const lanes8 &sums)
{
    lanetags after = notags();
    for (unsigned r = 0; r < 8; ++r) {
        for (unsigned s = 0; s < 8; ++s) {
            if ((sums[r] >> s & 1U) == 0) {
                continue;
            }
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (before[s][bit] < 0) {
                    continue;
                }
                if (after[r][bit] >= 0) {
                    fail("lane ", r, " of a pairwise add would sum two gathered bits at bit ", bit);
                }
                after[r][bit] = before[s][bit];
            }
        }
    }
    return after;
}

// The tags of the gather of pass 0, step by step: in the loaded vector and
// after the AND, bit 0 of lane i is lane i's; after the shift by the
// lane-shift vector, bit i; each pairwise add then sums its lanes' tags.
std::array<lanetags, 6> gathertags(const lanes8 &sums)
{
    std::array<lanetags, 6> tags{};
    tags[0] = notags();
    tags[2] = notags();
    for (unsigned i = 0; i < 8; ++i) {
        tags[0][i][0] = static_cast<int>(i);
        tags[2][i][i] = static_cast<int>(i);
    }
    tags[1] = tags[0];
    for (std::size_t add = 3; add < 6; ++add) {
        tags[add] = addtags(tags[add - 1], sums);
    }
    return tags;
}

// The lane pairs lanes 0-3 of the pairwise add sum, "(0,1), (2,3), ...",
// which lanes 4-7 must sum again, as the figure says.
std::string pairs(const lanes8 &sums)
{
    std::string text;
    for (unsigned r = 0; r < 4; ++r) {
        if (sums[r + 4] != sums[r]) {
            fail("lane ", r + 4, " of the pairwise add does not sum what lane ", r, " sums");
        }
        text.append(r == 0 ? "(" : ", (");
        const char *comma = "";
        for (unsigned s = 0; s < 8; ++s) {
            if ((sums[r] >> s & 1U) != 0) {
                text.append(comma).append(std::to_string(s));
                comma = ",";
            }
        }
        text.append(")");
    }
    return text;
}

// Every tagged bit of a step of the gather of pass 0 holds bit 0 of the lane
// the tag names in the loaded vector, and every other bit is 0: what the
// figure says of a bit is what the kernel computed.
void checktags(const char *step, const lanes8 &lanes, const lanetags &tags, const lanes8 &loaded)
{
    for (unsigned i = 0; i < 8; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const unsigned want =
                tags[i][bit] < 0 ? 0U : loaded[static_cast<unsigned>(tags[i][bit])] & 1U;
            if ((lanes[i] >> bit & 1U) == want) {
                continue;
            }
            if (tags[i][bit] < 0) {
                fail("bit ", bit, " of lane ", i, " of ", step, " in the gather of lo[0] is 1, ",
                     "where the figure shows no gathered bit");
            }
            fail("bit ", bit, " of lane ", i, " of ", step, " in the gather of lo[0] is ",
                 lanes[i] >> bit & 1U, ", where the figure tags it with lane ", tags[i][bit],
                 " of the loaded vector, whose bit 0 is ", want);
        }
    }
}

// What the kernel itself computes from the test vector, everything the
// figures draw: block 0's four loaded vectors, the results of the five
// instructions of pass 0's gather of lo[0], and the four vectors pass 0
// gathers and stores; and the plane buffer after all 16 blocks. Its trace,
// which the program has printed already, goes nowhere.
struct kernelrun {
    std::array<lanes8, 4> loaded;
    std::array<lanes8, 5> gather; // vand, vshl.u8, three vpadd.i8
    std::array<lanes8, 4> stored; // lo[0], lo[1], hi[0], hi[1]
    std::vector<unsigned> planes;
};

kernelrun runkernel()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        fail("cannot send the stepped kernel's trace to /dev/null");
    }
    std::uint8_t planes[512] = {};
    for (unsigned j = 0; j < 16; ++j) {
        transposeblock16stepped(testvector512 + 32 * j, j, planes, fillvec8(1),
                                loadvec8(laneshiftbytes), recordstep);
    }
    kernelrun run{};
    std::size_t loads = 0;
    std::size_t gathers = 0;
    std::size_t stores = 0;
    for (const kernelrecord &r : kernelrecords) {
        if (r.j != 0) {
            continue;
        }
        if (r.what == kernelstep::load && loads < 4) {
            run.loaded[loads++] = r.lanes;
        } else if (r.what == kernelstep::store && r.k == 0 && stores < 4) {
            run.stored[r.v] = r.lanes;
            ++stores;
        } else if (r.k == 0 && r.v == 0 && r.what != kernelstep::store &&
                   r.what != kernelstep::vshr && r.what != kernelstep::load && gathers < 5) {
            run.gather[gathers++] = r.lanes;
        }
    }
    if (loads != 4 || gathers != 5 || stores != 4) {
        fail("the stepped kernel reported ", loads, " loads, ", gathers,
             " steps of lo[0]'s first gather and ", stores, " stores in pass 0, not 4, 5 and 4");
    }
    run.planes.assign(std::begin(planes), std::end(planes));
    return run;
}

// Block 0: its four vectors as printed (lo[0], lo[1], hi[0], hi[1]) and the
// four bytes gathered in pass 0, in the same order.
void drawroad(const std::array<lanes8, 4> &vectors, const std::array<unsigned, 4> &gathered,
              const std::array<lanes8, 5> &gather, const std::array<lanetags, 6> &tags,
              const lanes8 &sums, const std::string &path)
{
    svg f(820, "The road of block 0: its 32 input bytes, the de-interleaving load into four "
               "eight-lane vectors, pass 0 gathering bit 0 of the eight lanes of lo[0] into one "
               "byte, with lines joining each lane of a pairwise add to the two lanes it sums, "
               "lanes 4-7 repeating lanes 0-3, and the four single-lane stores into planes 0 and "
               "8 of the plane buffer");
    f.text(20, 28, "The road of block 0, from 32 input bytes to the plane buffer", "title");

    // The input, rebuilt from the four vectors: element e's low byte is lane
    // e % 8 of lo[0] or hi[0], its high byte the same lane of lo[1] or hi[1].
    f.text(20, 56, "input bytes 0-31: elements 0-15, each a low byte then a high byte", "note");
    const double cw = 24;
    const double x0 = 26;
    for (unsigned e = 0; e < 16; ++e) {
        const lanes8 &low = vectors[e < 8 ? 0 : 2];
        const lanes8 &high = vectors[e < 8 ? 1 : 3];
        const double x = x0 + 2 * e * cw;
        f.text(x + cw, 76, std::to_string(e), "small", "middle");
        f.box(x, 82, cw, 22, "low", hex(low[e % 8]));
        f.box(x + cw, 82, cw, 22, "high", hex(high[e % 8]));
    }

    // The load.
    f.text(20, 134,
           "vld2.8 {d0-d3}: one load de-interleaves the block into four vectors "
           "(lane i below, element number under it)",
           "note");
    const char *const names[4] = {"lo[0]", "lo[1]", "hi[0]", "hi[1]"};
    const char *const what[4] = {"low bytes of elements 0-7", "high bytes of elements 0-7",
                                 "low bytes of elements 8-15", "high bytes of elements 8-15"};
    const double lw = 40;
    for (unsigned v = 0; v < 4; ++v) {
        const double y = 148 + 36.0 * v;
        f.text(20, y + 15, names[v]);
        for (unsigned i = 0; i < 8; ++i) {
            const double x = 70 + lw * i;
            f.box(x, y, lw - 4, 20, v % 2 == 0 ? "low" : "high", hex(vectors[v][i]));
            f.text(x + (lw - 4) / 2, y + 31, std::to_string(8 * (v / 2) + i), "small", "middle");
        }
        f.text(70 + 8 * lw + 12, y + 15, what[v], "note");
    }

    // One gather, bit by bit: each byte as it is written, bit 7 on the left,
    // each gathered bit on the colour of the lane it was loaded in, with the
    // lane's number under it.
    const double gy = 308;
    f.text(20, gy, "pass 0, gatherlsb8 of lo[0]: bit 0 of lane i becomes bit i of one byte",
           "note");
    const char *const ops[] = {"lo[0]", "vand", "vshl.u8", "vpadd.i8", "vpadd.i8", "vpadd.i8"};
    const lanes8 *const steps[] = {&vectors[0], &gather[0], &gather[1],
                                   &gather[2],  &gather[3], &gather[4]};
    const double sw = 82;
    const double cellw = sw - 8;
    const double cellh = 30;
    const double bitw = 9;
    // Where bit `bit` of the lane whose cell starts at x is drawn.
    const auto bitx = [&](double x, unsigned bit) { return x + 1 + bitw * (7 - bit); };
    const char *const laneclass[8] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"};
    f.text(20, gy + 18,
           "each vpadd.i8 has one register as both operands: lanes 0-3 sum the lane pairs " +
               pairs(sums) + " above,",
           "note");
    f.text(20, gy + 34,
           "and lanes 4-7 the same pairs again (dashed); under each gathered bit, the lane it "
           "was loaded in",
           "note");
    const double top = gy + 50;
    f.text(20, top + 12, "bit", "small");
    for (unsigned i = 0; i < 8; ++i) {
        const double x = 100 + sw * i;
        f.text(x + cellw / 2, top, "lane " + std::to_string(i), "small", "middle");
        for (unsigned bit = 0; bit < 8; ++bit) {
            f.text(bitx(x, bit) + bitw / 2, top + 12, std::to_string(bit), "small tag", "middle");
        }
    }
    // The pairwise adds stand further apart, with each lane's addends joined
    // to it.
    double rowy[std::size(steps)];
    for (std::size_t s = 0; s < std::size(steps); ++s) {
        rowy[s] = s == 0 ? top + 20 : rowy[s - 1] + cellh + (s >= 3 ? 26 : 8);
        const double y = rowy[s];
        f.text(20, y + 19, ops[s]);
        for (unsigned i = 0; i < 8; ++i) {
            const double x = 100 + sw * i;
            f.rect(x, y, cellw, cellh, "cell");
            for (unsigned bit = 0; bit < 8; ++bit) {
                const double bx = bitx(x, bit);
                const int lane = tags[s][i][bit];
                if (lane >= 0) {
                    f.rect(bx, y + 3, bitw, cellh - 6, laneclass[lane]);
                    f.text(bx + bitw / 2, y + 25, std::to_string(lane), "tag", "middle");
                }
                f.text(bx + bitw / 2, y + 14, std::to_string((*steps[s])[i] >> bit & 1U), "",
                       "middle");
            }
        }
        // The repeated sums first, so that the first ones are drawn over them.
        for (unsigned i = s >= 3 ? 8 : 0; i-- > 0;) {
            for (unsigned from = 0; from < 8; ++from) {
                if ((sums[i] >> from & 1U) != 0) {
                    f.line(100 + sw * from + cellw / 2, rowy[s - 1] + cellh,
                           100 + sw * i + cellw / 2, y, i < 4 ? "pair" : "pairrepeat");
                }
            }
        }
    }
    // The stores, lane 0 of the gathered lo[0] among them.
    const double lasty = rowy[std::size(steps) - 1] + cellh;
    const double py = lasty + 30;
    f.text(150, py - 4,
           "vst1.8: lane 0 of each gathered vector to its place; pass k writes planes k and 8 + "
           "k,",
           "note");
    f.text(150, py + 12, "bytes 2j and 2j + 1 of each (block j = 0 here)", "note");
    f.arrow(100 + cellw / 2, lasty + 2, 80 + 10, py + 24);
    struct planerow {
        const char *label;
        unsigned left;  // gathered from lo[...]: byte 2j
        unsigned right; // from hi[...]: byte 2j + 1
        const char *cls;
        const char *from;
    };
    const planerow rows[2] = {
        {"plane 0", gathered[0], gathered[2], "low", "from lo[0] and hi[0], offsets 0 and 1"},
        {"plane 8", gathered[1], gathered[3], "high", "from lo[1] and hi[1], offsets 256 and 257"},
    };
    for (unsigned r = 0; r < 2; ++r) {
        const double y = py + 24 + 34.0 * r;
        f.text(20, y + 15, rows[r].label);
        const double bx = 80;
        const double bw = 22;
        for (unsigned b = 0; b < 32; ++b) {
            const double x = bx + bw * b;
            if (b == 0) {
                f.box(x, y, bw - 2, 20, rows[r].cls, hex(rows[r].left));
            } else if (b == 1) {
                f.box(x, y, bw - 2, 20, rows[r].cls, hex(rows[r].right));
            } else {
                f.rect(x, y, bw - 2, 20, "empty");
            }
        }
        f.text(bx + 2 * bw + 6, y + 32, rows[r].from, "small");
        f.text(bx + 32 * bw - 2, y + 32, "bytes 2-31: blocks 1-15", "small", "end");
    }

    const double ny = py + 112;
    f.text(20, ny,
           "vand keeps bit 0; vshl.u8 by the lane-shift vector 0, 1, ..., 7 moves it to bit i; the "
           "bits are distinct, so",
           "note");
    f.text(20, ny + 16,
           "three pairwise adds sum them without a carry: every lane holds " +
               binary(gather[4][0]) + " = " + hex(gather[4][0]) +
               ", the line \"lo[0] = " + hex(gather[4][0]) + ",...\" of the trace.",
           "note");
    f.text(20, ny + 32,
           "Then vshr.u8 #1 brings bit 1 of every lane to bit 0, and passes 1 to 7 fill planes "
           "1-7 and 9-15 the same way.",
           "note");
    f.write(path, static_cast<int>(ny + 48));
}

// Bit e of plane p: element e's bit, bit e % 8 of the plane's byte e / 8.
bool planebit(const std::vector<unsigned> &buffer, unsigned p, unsigned e)
{
    return (buffer[32 * p + e / 8] >> (e % 8) & 1U) != 0;
}

// The plane buffer, 512 bytes: plane p is bytes 32p to 32p + 31. The whole of
// every plane, then its first four bytes bit by bit, each labelled with the
// value the dump prints for it.
void drawplanes(const std::vector<unsigned> &buffer, const std::string &path)
{
    const double cell = 3;
    const double left = 86;
    const double top = 76;
    const double rowh = 15;
    const double gap = 6; // between the planes of the low bytes and of the high bytes
    const double bottom = top + 16 * rowh + gap;
    svg f(static_cast<int>(left + 256 * cell + 20),
          "The sixteen planes of the test vector as a bitmap: one row of 256 cells per plane, "
          "plane 0 at the top, element 0 on the left, a dark cell where the element's bit is 1, "
          "and a mark where each block of 16 elements begins; the four quarters of 64 elements "
          "are the same. Below, bytes 0 to 3 of each plane cell by cell, each drawn as it is "
          "written, bit 7 on the left, and labelled with its value as the dump prints it");
    f.text(20, 28, "The sixteen planes: one bit of each of the 256 elements per row", "title");
    f.text(20, 46,
           "element 0 on the left; a dark cell where the bit is 1; a mark where each block of 16 "
           "elements begins, a red one every 64",
           "note");
    for (unsigned p = 0; p < 16; ++p) {
        const double y = top + rowh * p + (p >= 8 ? gap : 0);
        f.text(20, y + 11, "plane " + std::to_string(p));
        // The row in zeros, and each run of ones over it as one rectangle.
        f.rect(left, y + 1, cell * 256, rowh - 3, "zero");
        unsigned e = 0;
        while (e < 256) {
            unsigned end = e;
            while (end < 256 && planebit(buffer, p, end)) {
                ++end;
            }
            if (end > e) {
                f.rect(left + cell * e, y + 1, cell * (end - e), rowh - 3, "one");
            }
            e = end + 1;
        }
    }
    // The marks over the cells, so that they show on ones and zeros alike.
    for (unsigned e = 0; e <= 256; e += 16) {
        const double x = left + cell * e;
        if (e < 256) {
            f.text(x, top - 10, std::to_string(e), e % 64 == 0 ? "period" : "small", "middle");
        }
        f.line(x, top - 6, x, bottom, e % 64 == 0 ? "periodmark" : "mark");
    }
    f.text(20, bottom + 26,
           "planes 0-7: bits 0-7 of the low bytes; planes 8-15: bits 0-7 of the high bytes. The "
           "test vector repeats every 64 elements.",
           "note");

    // Bytes 0-3 of each plane, elements 0-31, bit by bit: the first four
    // values of its rows in the dump.
    const double zy = bottom + 64;
    const double zcell = 16;
    const double bytew = 8 * zcell + 14;
    const double zrowh = 16;
    f.text(20, zy - 4, "Bytes 0-3 of each plane, bit by bit, as the dump prints them", "title");
    f.text(20, zy + 14,
           "element 8m + i is bit i of byte m; each byte is drawn as it is written, bit 7 on the "
           "left,",
           "note");
    f.text(20, zy + 30,
           "so byte 0 of plane 0, 5b, reads 01011011 as it is written: elements 7 to 0", "note");
    const double ztop = zy + 66;
    // Where bit `bit` of byte m is drawn.
    const auto bitx = [&](unsigned m, unsigned bit) {
        return left + bytew * m + zcell * (7 - bit);
    };
    for (unsigned m = 0; m < 4; ++m) {
        f.text(left + bytew * m + 4 * zcell, ztop - 20,
               "byte " + std::to_string(m) + ": elements " + std::to_string(8 * m + 7) + "-" +
                   std::to_string(8 * m),
               "small", "middle");
        for (unsigned bit = 0; bit < 8; ++bit) {
            f.text(bitx(m, bit) + zcell / 2, ztop - 6, std::to_string(bit), "small", "middle");
        }
    }
    f.text(20, ztop - 6, "bit", "small");
    for (unsigned p = 0; p < 16; ++p) {
        const double y = ztop + zrowh * p + (p >= 8 ? gap : 0);
        f.text(20, y + 11, "plane " + std::to_string(p));
        std::string values;
        for (unsigned m = 0; m < 4; ++m) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                const bool one = planebit(buffer, p, 8 * m + bit);
                f.rect(bitx(m, bit), y + 1, zcell - 2, zrowh - 4, one ? "one" : "zero");
            }
            values += hexvalue(buffer[32 * p + m]) + ",";
        }
        f.text(left + 4 * bytew + 6, y + 11, values + "...");
    }
    const double zbottom = ztop + 16 * zrowh + gap;
    f.text(20, zbottom + 20,
           "the dump prints plane p as rows 2p and 2p + 1: 16 bytes each, these four first",
           "note");
    f.write(path, static_cast<int>(zbottom + 36));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fail("usage: bitplanes | bitplanes-figures DIRECTORY");
    }
    const std::string dir = argv[1];
    std::vector<std::string> lines;
    for (std::string line; std::getline(std::cin, line);) {
        lines.push_back(line);
    }
    if (lines.size() != 624) {
        fail("expected the program's 624 lines, read ", lines.size());
    }

    // Nothing is drawn from a line unless the kernel computes what it says.
    const kernelrun run = runkernel();
    const std::array<lanes8, 4> vectors = {vector8(lines[0]), vector8(lines[1]), vector8(lines[2]),
                                           vector8(lines[3])};
    if (vectors != run.loaded) {
        fail("lines 1-4 are not the vectors the kernel loads from block 0");
    }
    const char *const names[4] = {"lo[0]", "lo[1]", "hi[0]", "hi[1]"};
    std::array<unsigned, 4> gathered{};
    for (unsigned v = 0; v < 4; ++v) {
        if (vector8(lines[5 + v], std::string(names[v]) + " = ") != run.stored[v]) {
            fail("line ", 6 + v, " is not the vector the kernel gathers from ", names[v],
                 " in pass 0 of block 0");
        }
        gathered[v] = run.stored[v][0];
    }
    std::vector<unsigned> buffer;
    for (unsigned r = 0; r < 32; ++r) {
        const std::vector<unsigned> row = hexvalues(lines[592 + r], "", 16);
        buffer.insert(buffer.end(), row.begin(), row.end());
    }
    if (buffer != run.planes) {
        fail("lines 593-624 are not the plane buffer the kernel fills");
    }

    // Each bit the figure tags with a lane holds that lane's bit, as the
    // kernel computed it, and no other bit is set.
    const lanes8 sums = pairwisesums();
    const std::array<lanetags, 6> tags = gathertags(sums);
    const char *const gathersteps[5] = {"the vand", "the vshl.u8", "the first vpadd.i8",
                                        "the second vpadd.i8", "the third vpadd.i8"};
    for (std::size_t s = 0; s < 5; ++s) {
        checktags(gathersteps[s], run.gather[s], tags[s + 1], run.loaded[0]);
    }

    drawroad(vectors, gathered, run.gather, tags, sums, dir + "/road.svg");
    drawplanes(buffer, dir + "/planes.svg");
    return 0;
}
