/*
 * libbitplanes: bit-plane transposition of little-endian elements, both ways,
 * on any number of elements, with the fastest method of the processor it runs
 * on, chosen once at run time.
 *
 * The layout. count elements of width bytes (1, 2, 4 or 8), little-endian,
 * one after the other, become 8 * width planes of stride = ceil(count / 8)
 * bytes each, one after the other: plane p starts at byte p * stride. Plane
 * 8b + c holds bit c of byte b of every element; element i's bit is bit i % 8
 * (least significant first) of byte i / 8 of the plane. The unused bits of a
 * plane's last byte (when count is not a multiple of 8) are zero.
 *
 * Every function is pure and safe to call from any number of threads at once.
 * A function that fails returns a negative BITPLANES_ERROR_* and writes
 * nothing.
 */
#ifndef BITPLANES_H
#define BITPLANES_H

#include <stddef.h>

#if defined(BITPLANES_BUILDING) && defined(__GNUC__)
#define BITPLANES_API __attribute__((visibility("default")))
#else
#define BITPLANES_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; bitplanes_version() gives the library's. */
#define BITPLANES_VERSION_MAJOR 1
#define BITPLANES_VERSION_MINOR 0
#define BITPLANES_VERSION_PATCH 0
#define BITPLANES_VERSION                                                                          \
    (BITPLANES_VERSION_MAJOR * 10000 + BITPLANES_VERSION_MINOR * 100 + BITPLANES_VERSION_PATCH)

/* What a call returns. When more than one error applies, the first of this
 * list is returned. */
enum bitplanes_result {
    BITPLANES_OK = 0,
    BITPLANES_ERROR_WIDTH = -1,    /* width is not 1, 2, 4 or 8 */
    BITPLANES_ERROR_OVERFLOW = -2, /* the elements' or the planes' bytes overflow a size_t */
    BITPLANES_ERROR_NULL = -3,     /* a null pointer with a nonzero count */
    BITPLANES_ERROR_SIZE = -4,     /* the planes' size is below bitplanes_size(count, width) */
    BITPLANES_ERROR_OVERLAP = -5   /* the elements and the planes overlap */
};

/* The bytes of the planes of count elements of width bytes:
 * 8 * width * ceil(count / 8). 0 when count is 0, and when width is not 1, 2,
 * 4 or 8 or the size does not fit in a size_t. */
BITPLANES_API size_t bitplanes_size(size_t count, size_t width);

/* Transposes count elements of width bytes at elements into their planes, at
 * planes, which has room for size bytes: writes the first
 * bitplanes_size(count, width) of them. Returns BITPLANES_OK. */
BITPLANES_API int bitplanes_transpose(const void *elements, size_t count, size_t width,
                                      void *planes, size_t size);

/* The inverse: the planes of count elements of width bytes, the first
 * bitplanes_size(count, width) of the size bytes at planes, back into
 * count * width bytes of elements at elements. The unused bits of each
 * plane's last byte are not read. Returns BITPLANES_OK. */
BITPLANES_API int bitplanes_untranspose(const void *planes, size_t size, size_t count, size_t width,
                                        void *elements);

/* The name of the method this processor runs, such as "avx2" or "neon"; the
 * same for the life of the process. */
BITPLANES_API const char *bitplanes_method(void);

/* A sentence that says what result means, for any int; never null. */
BITPLANES_API const char *bitplanes_strerror(int result);

/* The version of the library linked: BITPLANES_VERSION as it was built. */
BITPLANES_API unsigned bitplanes_version(void);

#ifdef __cplusplus
}
#endif

#endif
