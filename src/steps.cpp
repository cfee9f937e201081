// The stepped kernel, which reports every instruction it runs to its
// caller's reporter: for the explorer and the figures. Apart from the
// program's kernels, so that the program links none of it.
#include "transposeblock16.h"

namespace {

// Reports step's instruction on each of its vectors, in the step's order;
// offset gives a store's.
void reporteach(stepreporter report, const recipestep &step, unsigned j, unsigned k,
                const bytevec8 (&vectors)[vectorcount])
{
    for (unsigned s = 0; s < step.count; ++s) {
        const unsigned v = step.vectors[s];
        const unsigned offset = step.what == kernelstep::store ? storeoffset(j, k, v) : 0;
        report(step.what, j, k, v, vectors[v], offset);
    }
}

// The stepped form's observer: the trace, and every instruction reported in
// the order of the recipe.
struct steppedobserver : tracedobserver {
    stepreporter report;

    void loaded(unsigned j, const bytevec8 &lo0, const bytevec8 &lo1, const bytevec8 &hi0,
                const bytevec8 &hi1)
    {
        reporteach(report, recipebefore[0], j, 0, {lo0, lo1, hi0, hi1});
        tracedobserver::loaded(j, lo0, lo1, hi0, hi1);
    }
    auto gather(unsigned j, unsigned k, unsigned v)
    {
        return [j, k, v, to = report](kernelstep what, bytevec8 result) {
            to(what, j, k, v, result, 0);
        };
    }
    // Once all four stores are made, so that a reporter that looks at the
    // plane buffer at the first sees every byte of the pass.
    void stored(unsigned j, unsigned k, bytevec8 lo0, bytevec8 lo1, bytevec8 hi0, bytevec8 hi1)
    {
        reporteach(report, storestep, j, k, {lo0, lo1, hi0, hi1});
    }
    void shifted(unsigned j, unsigned k, const bytevec8 &lo0, const bytevec8 &lo1,
                 const bytevec8 &hi0, const bytevec8 &hi1)
    {
        reporteach(report, shiftstep, j, k, {lo0, lo1, hi0, hi1});
    }
};

} // namespace

void transposeblock16stepped(const std::uint8_t *block, unsigned j, std::uint8_t *planes,
                             bytevec8 onemask, bytevec8 laneshift, stepreporter report)
{
    steppedobserver observe{{}, report};
    transposeblock16observed(block, j, planes, onemask, laneshift, observe);
}
