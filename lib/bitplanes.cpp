// The calls of bitplanes.h: their checks, and the method chosen once.
#include "bitplanes.h"
#include "method.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace bitplanes {
namespace {

// The bytes of one plane of count elements, ceil(count / 8).
std::size_t rowbytes(std::size_t count)
{
    // Rounding up by the remainder, not by adding 7 first, cannot wrap even for a count near
    // SIZE_MAX; 20 elements give 2 + 1 = 3 bytes.
    return count / 8 + (count % 8 != 0 ? 1 : 0);
}

// What a call of count elements of width bytes, their planes stride apart at
// planes, must pass before anything is read or written; span receives the
// bytes from the first plane's first byte to the last one's last.
int check(const void *elements, std::size_t count, std::size_t width, const void *planes,
          std::size_t stride, std::size_t size, std::size_t &span)
{
    // Set before any return, so that a refused or empty call leaves a defined value.
    span = 0;
    if (width == 0) {
        return BITPLANES_ERROR_WIDTH;
    }
    const std::size_t row = rowbytes(count);
    // An empty call passes here, before the pointers, stride and size are looked at, so null
    // pointers are accepted with it; a zero width has already been refused.
    if (count == 0) {
        return BITPLANES_OK;
    }
    // The order matters: the first test keeps 8 * width from wrapping in the third, and width is
    // nonzero by now, so neither division is by zero. Together they keep count * width and the
    // span computed below within a size_t.
    if (width > SIZE_MAX / 8 || count > SIZE_MAX / width ||
        stride > (SIZE_MAX - row) / (8 * width - 1)) {
        return BITPLANES_ERROR_OVERFLOW;
    }
    if (elements == nullptr || planes == nullptr) {
        return BITPLANES_ERROR_NULL;
    }
    if (stride < row) {
        return BITPLANES_ERROR_STRIDE;
    }
    // The last plane needs only its own row, not a full stride: 20 elements of 2 bytes at stride 4
    // take 15 * 4 + 3 = 63 bytes, not 64.
    span = (8 * width - 1) * stride + row;
    if (size < span) {
        return BITPLANES_ERROR_SIZE;
    }
    // Compared as integers, since ordering pointers into unrelated objects is unspecified in C++.
    // Both ranges are half-open, so buffers that merely touch pass.
    const auto e = reinterpret_cast<std::uintptr_t>(elements);
    const auto p = reinterpret_cast<std::uintptr_t>(planes);
    if (e < p + span && p < e + count * width) {
        return BITPLANES_ERROR_OVERLAP;
    }
    return BITPLANES_OK;
}

} // namespace

int transposewith(const method &m, const void *elements, std::size_t count, std::size_t width,
                  void *planes, std::size_t stride, std::size_t size)
{
    std::size_t span = 0;
    const int result = check(elements, count, width, planes, stride, size, span);
    // An empty call succeeds without reaching the method, which therefore gets no zero count from
    // here.
    if (result == BITPLANES_OK && count != 0) {
        m.transpose(static_cast<const std::uint8_t *>(elements), count, width,
                    static_cast<std::uint8_t *>(planes), stride);
    }
    return result;
}

// The size covers the planes only. Nothing here can check the room at elements, so the caller must
// provide count * width writable bytes.
int untransposewith(const method &m, const void *planes, std::size_t stride, std::size_t size,
                    std::size_t count, std::size_t width, void *elements)
{
    std::size_t span = 0;
    const int result = check(elements, count, width, planes, stride, size, span);
    if (result == BITPLANES_OK && count != 0) {
        m.untranspose(static_cast<const std::uint8_t *>(planes), stride, count, width,
                      static_cast<std::uint8_t *>(elements));
    }
    return result;
}

namespace {

// The fastest first; the portable method, which runs everywhere, last.
#define BITPLANES_LISTED(id, ...) id##method,
// Each listed id becomes a function name and a comma; an initializer list allows the comma left
// after the last.
const method &(*const all[])() = {BITPLANES_METHODS(BITPLANES_LISTED)};
#undef BITPLANES_LISTED

// Asked once; threads that meet an unset choice all make the same one.
constinit std::atomic<const method *> choice{nullptr};

} // namespace

std::size_t methodcount()
{
    return sizeof all / sizeof all[0];
}

// Does no bounds check: i must be below methodcount().
const method &methodat(std::size_t i)
{
    return all[i]();
}

const method &chosen()
{
    const method *m = choice.load(std::memory_order_acquire);
    if (m == nullptr) {
        // The last entry stands if no runs() returns true, so the pointer is never null when
        // stored.
        m = &methodat(methodcount() - 1);
        for (std::size_t i = 0; i < methodcount(); ++i) {
            if (methodat(i).runs()) {
                m = &methodat(i);
                break;
            }
        }
        // The release pairs with the acquire load above: a thread that sees the pointer also sees
        // what was written before it was stored.
        choice.store(m, std::memory_order_release);
    }
    return *m;
}

} // namespace bitplanes

extern "C" {

size_t bitplanes_size(size_t count, size_t width)
{
    const std::size_t row = bitplanes::rowbytes(count);
    // Testing the width first keeps 8 * width from being zero or wrapping in the division. A
    // result of 0 can also mean a count of 0, not just a refused width or an overflow.
    if (width == 0 || width > SIZE_MAX / 8 || row > SIZE_MAX / (8 * width)) {
        return 0;
    }
    return 8 * width * row;
}

int bitplanes_transpose(const void *elements, size_t count, size_t width, void *planes, size_t size)
{
    // With the stride equal to a row, the span check requires is 8 * width * row, exactly what
    // bitplanes_size returns.
    return bitplanes::transposewith(bitplanes::chosen(), elements, count, width, planes,
                                    bitplanes::rowbytes(count), size);
}

int bitplanes_untranspose(const void *planes, size_t size, size_t count, size_t width,
                          void *elements)
{
    return bitplanes::untransposewith(bitplanes::chosen(), planes, bitplanes::rowbytes(count), size,
                                      count, width, elements);
}

int bitplanes_transpose_strided(const void *elements, size_t count, size_t width, void *planes,
                                size_t stride, size_t size)
{
    return bitplanes::transposewith(bitplanes::chosen(), elements, count, width, planes, stride,
                                    size);
}

int bitplanes_untranspose_strided(const void *planes, size_t stride, size_t size, size_t count,
                                  size_t width, void *elements)
{
    return bitplanes::untransposewith(bitplanes::chosen(), planes, stride, size, count, width,
                                      elements);
}

// Makes the choice if no earlier call has.
const char *bitplanes_method(void)
{
    return bitplanes::chosen().name;
}

// Returns string literals, which the caller must not free; an unknown code gets a text too, never
// null.
const char *bitplanes_strerror(int result)
{
    switch (result) {
    case BITPLANES_OK:
        return "no error";
    case BITPLANES_ERROR_WIDTH:
        return "the element width is 0 bytes";
    case BITPLANES_ERROR_OVERFLOW:
        return "the elements or their planes are more bytes than a size_t can count";
    case BITPLANES_ERROR_NULL:
        return "a pointer is null but the count is not zero";
    case BITPLANES_ERROR_STRIDE:
        return "the planes' stride is less than a plane's bytes, ceil(count / 8)";
    case BITPLANES_ERROR_SIZE:
        return "the planes are fewer bytes than their stride and count take";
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
