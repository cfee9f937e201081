// The stepped kernel, which reports every instruction it runs to its
// caller's reporter: for the explorer and the figures. Apart from the
// program's kernels, so that the program links none of it.
#include "transposeblock16.h"

namespace {

// The stepped form's observer: the trace, and every instruction reported in
// the order it runs.
struct steppedobserver : tracedobserver {
    stepreporter report;

    void loaded(unsigned j, const bytevec8 &lo0, const bytevec8 &lo1, const bytevec8 &hi0,
                const bytevec8 &hi1)
    {
        report(kernelstep::load, j, 0, 0, lo0, 0);
        report(kernelstep::load, j, 0, 1, lo1, 0);
        report(kernelstep::load, j, 0, 2, hi0, 0);
        report(kernelstep::load, j, 0, 3, hi1, 0);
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
        report(kernelstep::store, j, k, 0, lo0, storeoffset(j, k, 0));
        report(kernelstep::store, j, k, 2, hi0, storeoffset(j, k, 2));
        report(kernelstep::store, j, k, 1, lo1, storeoffset(j, k, 1));
        report(kernelstep::store, j, k, 3, hi1, storeoffset(j, k, 3));
    }
    void shifted(unsigned j, unsigned k, const bytevec8 &lo0, const bytevec8 &lo1,
                 const bytevec8 &hi0, const bytevec8 &hi1)
    {
        report(kernelstep::vshr, j, k, 0, lo0, 0);
        report(kernelstep::vshr, j, k, 1, lo1, 0);
        report(kernelstep::vshr, j, k, 2, hi0, 0);
        report(kernelstep::vshr, j, k, 3, hi1, 0);
    }
};

} // namespace

void transposeblock16stepped(const std::uint8_t *block, unsigned j, std::uint8_t *planes,
                             bytevec8 onemask, bytevec8 laneshift, stepreporter report)
{
    steppedobserver observe{{}, report};
    transposeblock16observed(block, j, planes, onemask, laneshift, observe);
}
