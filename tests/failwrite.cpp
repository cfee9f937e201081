// Preloaded into the program to make the first write of its standard output
// fail with EIO, as a device error that clears up would, while every later
// write goes through: standard output is replaced, before main, by a stream
// whose writes go to descriptor 1 but for that first one.
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

bool failedonce = false;

ssize_t writefailingonce(void * /*cookie*/, const char *buf, std::size_t size)
{
    if (!failedonce) {
        failedonce = true;
        errno = EIO;
        return -1;
    }
    return write(STDOUT_FILENO, buf, size);
}

__attribute__((constructor)) void replacestdout()
{
    const cookie_io_functions_t io = {nullptr, writefailingonce, nullptr, nullptr};
    stdout = fopencookie(nullptr, "w", io);
}

} // namespace
