// The stepped kernel, which reports every instruction it runs to its
// caller's reporter: for the explorer and the figures. Apart from the
// program's kernels, so that the program links none of it.
#include "transposeblock16.h"

void transposeblock16stepped(const std::uint8_t *block, unsigned j, std::uint8_t *planes,
                             bytevec8 onemask, bytevec8 laneshift, stepreporter report)
{
    transposeblock16form<stepped>(block, j, planes, onemask, laneshift, report);
}
