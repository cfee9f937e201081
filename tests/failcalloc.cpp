// Preloaded into the program to make every calloc fail, as it would when
// memory is exhausted.
#include <cerrno>
#include <cstddef>

extern "C" void *calloc(std::size_t, std::size_t) noexcept
{
    errno = ENOMEM;
    return nullptr;
}
