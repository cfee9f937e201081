// The calls of bitplanes.h: their checks, and the method chosen once.
#include "bitplanes.h"
#include "method.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace bitplanes {
namespace {

// The planes' bytes, or 0 where width is not one of ours or a size overflows;
// elementbytes receives count * width.
std::size_t planebytes(std::size_t count, std::size_t width, std::size_t &elementbytes, int &result)
{
    elementbytes = 0;
    if (width != 1 && width != 2 && width != 4 && width != 8) {
        result = BITPLANES_ERROR_WIDTH;
        return 0;
    }
    const std::size_t stride = count / 8 + (count % 8 != 0 ? 1 : 0);
    if (count > SIZE_MAX / width || stride > SIZE_MAX / (8 * width)) {
        result = BITPLANES_ERROR_OVERFLOW;
        return 0;
    }
    elementbytes = count * width;
    result = BITPLANES_OK;
    return stride * 8 * width;
}

// Whether the n bytes at a and the m bytes at b share a byte.
bool overlap(const void *a, std::size_t n, const void *b, std::size_t m)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return n != 0 && m != 0 && x < y + m && y < x + n;
}

// What a call of count elements must pass before anything is written.
int check(const void *elements, std::size_t count, std::size_t width, const void *planes,
          std::size_t size)
{
    std::size_t elementbytes = 0;
    int result = BITPLANES_OK;
    const std::size_t needed = planebytes(count, width, elementbytes, result);
    if (result != BITPLANES_OK) {
        return result;
    }
    if (count != 0 && (elements == nullptr || planes == nullptr)) {
        return BITPLANES_ERROR_NULL;
    }
    if (size < needed) {
        return BITPLANES_ERROR_SIZE;
    }
    if (overlap(elements, elementbytes, planes, needed)) {
        return BITPLANES_ERROR_OVERLAP;
    }
    return BITPLANES_OK;
}

} // namespace

int transposewith(const method &m, const void *elements, std::size_t count, std::size_t width,
                  void *planes, std::size_t size)
{
    const int result = check(elements, count, width, planes, size);
    if (result != BITPLANES_OK || count == 0) {
        return result;
    }
    const std::size_t stride = (count + 7) / 8;
    m.transpose(static_cast<const std::uint8_t *>(elements), count, width,
                static_cast<std::uint8_t *>(planes), stride);
    return BITPLANES_OK;
}

int untransposewith(const method &m, const void *planes, std::size_t size, std::size_t count,
                    std::size_t width, void *elements)
{
    const int result = check(elements, count, width, planes, size);
    if (result != BITPLANES_OK || count == 0) {
        return result;
    }
    const std::size_t stride = (count + 7) / 8;
    m.untranspose(static_cast<const std::uint8_t *>(planes), stride, count, width,
                  static_cast<std::uint8_t *>(elements));
    return BITPLANES_OK;
}

namespace {

// The fastest first; the portable method, which runs everywhere, last.
const method &(*const all[])() = {
#if !defined(BITPLANES_PORTABLE)
#if defined(__x86_64__)
    gfniavx512method, gfniavx2method, avx2method, sse2method,
#elif defined(__arm__) || defined(__aarch64__)
    neonmethod,
#elif defined(__wasm_simd128__)
    simd128method,
#endif
#endif
    portablemethod,
};

// Asked once; threads that meet an unset choice all make the same one.
constinit std::atomic<const method *> choice{nullptr};

} // namespace

std::size_t methodcount()
{
    return sizeof all / sizeof all[0];
}

const method &methodat(std::size_t i)
{
    return all[i]();
}

const method &chosen()
{
    const method *m = choice.load(std::memory_order_acquire);
    if (m == nullptr) {
        m = &methodat(methodcount() - 1);
        for (std::size_t i = 0; i < methodcount(); ++i) {
            if (methodat(i).runs()) {
                m = &methodat(i);
                break;
            }
        }
        choice.store(m, std::memory_order_release);
    }
    return *m;
}

} // namespace bitplanes

extern "C" {

size_t bitplanes_size(size_t count, size_t width)
{
    std::size_t elementbytes = 0;
    int result = BITPLANES_OK;
    return bitplanes::planebytes(count, width, elementbytes, result);
}

int bitplanes_transpose(const void *elements, size_t count, size_t width, void *planes, size_t size)
{
    return bitplanes::transposewith(bitplanes::chosen(), elements, count, width, planes, size);
}

int bitplanes_untranspose(const void *planes, size_t size, size_t count, size_t width,
                          void *elements)
{
    return bitplanes::untransposewith(bitplanes::chosen(), planes, size, count, width, elements);
}

const char *bitplanes_method(void)
{
    return bitplanes::chosen().name;
}

const char *bitplanes_strerror(int result)
{
    switch (result) {
    case BITPLANES_OK:
        return "no error";
    case BITPLANES_ERROR_WIDTH:
        return "the element width is not 1, 2, 4 or 8 bytes";
    case BITPLANES_ERROR_OVERFLOW:
        return "the elements or their planes are more bytes than a size_t can count";
    case BITPLANES_ERROR_NULL:
        return "a pointer is null but the count is not zero";
    case BITPLANES_ERROR_SIZE:
        return "the planes are fewer bytes than bitplanes_size gives";
    case BITPLANES_ERROR_OVERLAP:
        return "the elements and the planes overlap";
    default:
        return "not a result of libbitplanes";
    }
}

unsigned bitplanes_version(void)
{
    return BITPLANES_VERSION;
}
}
