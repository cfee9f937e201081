// The module's printf. The kernel and its line formats print only plain
// text and %x values of one byte, so the module carries this formatter in
// place of the C library's, whose other conversions, with their tables,
// the page would download for nothing. Each call is one write, as the C
// library's unbuffered printf makes it.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace {

// Writes value in lowercase hexadecimal without leading zeros at out;
// returns the number of digits.
std::size_t puthex(unsigned value, char *out)
{
    static constexpr char digits[] = "0123456789abcdef";
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) {
        shift -= 4;
    }
    std::size_t n = 0;
    for (; shift >= 0; shift -= 4) {
        out[n++] = digits[(value >> shift) & 15U];
    }
    return n;
}

} // namespace

extern "C" int printf(const char *format, ...) // NOLINT(cert-dcl50-cpp): it stands for printf
{
    char line[128];
    std::size_t n = 0;
    std::va_list values;
    va_start(values, format);
    for (const char *f = format; *f != '\0' && n + 8 < sizeof line; ++f) {
        if (f[0] == '%' && f[1] == 'x') {
            // va_start is above: the analyzer misreads wasm32's va_list.
            // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
            n += puthex(va_arg(values, unsigned), line + n);
            ++f;
        } else {
            line[n++] = *f;
        }
    }
    va_end(values);
    return static_cast<int>(std::fwrite(line, 1, n, stdout));
}
