// bitplanes: transposes a fixed test vector of 256 16-bit elements into 16 bit
// planes, block by block on byte vectors, printing every step, then dumps the
// planes.

#include "hexout.h"
#include "testvector.h"
#include "transpose.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Flushes standard output and says on standard error if any of it was lost,
// so that a failed write does not end as a success. A write that failed
// earlier in the run, even if every later one succeeded, leaves the stream's
// error flag set and its reason in errno, which main cleared at the start.
int finishoutput()
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    const int err = errno;
    // Standard error is the last resort: if it fails too, nothing is left to tell.
    (void)std::fprintf(stderr, "bitplanes: cannot write standard output: %s\n",
                       err != 0 ? std::strerror(err) : "write error");
    return 1;
}

} // namespace

int main()
{
    errno = 0;
    auto *planes = static_cast<std::uint8_t *>(std::calloc(512, 1));
    if (planes == nullptr) {
        (void)std::fputs("bitplanes: cannot allocate the 512-byte plane buffer\n", stderr);
        return 1;
    }

    const bytevec8 onemask = fillvec8(1);
    const bytevec8 laneshift = loadvec8(laneshiftbytes);
    for (unsigned j = 0; j < 16; ++j) {
        transposeblock16(testvector512 + 32 * j, j, planes, onemask, laneshift);
    }

    // Rows 2p and 2p+1 hold plane p: first the eight planes of the low bytes,
    // then the eight of the high bytes.
    for (unsigned r = 0; r < 32; ++r) {
        printmem16(planes + 16 * r);
    }
    std::free(planes);
    return finishoutput();
}
