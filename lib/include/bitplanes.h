/*
 * libbitplanes: bit-plane transposition of little-endian elements, both ways,
 * on any number of elements, with the fastest method of the processor it runs
 * on, chosen once at run time.
 *
 * The layout. count elements of width bytes (any width of 1 or more: 2 for
 * 16-bit samples, 4 for floats, 3 for 24-bit audio, 12 for a struct of three
 * floats) lie one after the other: byte b of element i is the byte at
 * elements + i * width + b, as the bytes lie in memory, whatever the host's
 * byte order. Their 8 * width planes, of ceil(count / 8) bytes each, lie one
 * after the other: plane p starts at byte p * stride, where stride is
 * ceil(count / 8), or, for the _strided calls, the caller's. Plane 8b + c
 * holds bit c of byte b of every element; element i's bit is bit i % 8 (least
 * significant first) of byte i / 8 of the plane. So byte 0 is the low byte of
 * a little-endian number; a big-endian host's native words are not swapped,
 * and their low byte is byte width - 1.
 *
 * For example, 10 elements of 2 bytes make 16 planes of 2 bytes: plane 9,
 * bytes 18 and 19, holds bit 1 of the high byte (byte 1) of elements 0 to 7
 * in byte 18, bits 0 to 7, and of elements 8 and 9 in byte 19, bits 0 and 1.
 *
 * With the _strided calls, elements i to i + n - 1 of a larger array, i a
 * multiple of 8, transposed at the array's stride into planes + i / 8, land
 * in the array's planes exactly as one call over the whole array would put
 * them: parts of one array may be transposed in any order, from any thread,
 * or as they arrive, each part a multiple of 8 elements but the last.
 *
 * The calls keep no state but the method, chosen once for the process, and
 * are safe to call from any number of threads at once. They allocate
 * nothing, and take at most BITPLANES_STACK bytes of stack.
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
#define BITPLANES_VERSION_MINOR 1
#define BITPLANES_VERSION_PATCH 0
#define BITPLANES_VERSION                                                                          \
    (BITPLANES_VERSION_MAJOR * 10000 + BITPLANES_VERSION_MINOR * 100 + BITPLANES_VERSION_PATCH)

/* The most bytes of stack a call takes: a thread of the smallest stack the
 * system allows, or a signal handler on an alternate stack of SIGSTKSZ
 * (8192) bytes, has room for a call and more. */
#define BITPLANES_STACK 4096

/* What the transposing calls return. When more than one error applies, the
 * first of this list is returned. The planes' span is the bytes from the
 * first plane's first byte to the last one's last: (8 * width - 1) * stride
 * + ceil(count / 8), which is bitplanes_size(count, width) for the calls
 * without a stride. */
enum bitplanes_result {
    BITPLANES_OK = 0,
    BITPLANES_ERROR_WIDTH = -1,    /* width is 0 */
    BITPLANES_ERROR_OVERFLOW = -2, /* the elements' or the planes' bytes overflow a size_t */
    BITPLANES_ERROR_NULL = -3,     /* a null pointer with a nonzero count */
    BITPLANES_ERROR_STRIDE = -6,   /* the planes' stride is below ceil(count / 8) */
    BITPLANES_ERROR_SIZE = -4,     /* size is below the planes' span */
    BITPLANES_ERROR_OVERLAP = -5   /* the elements and the planes' span share a byte */
};

/* bitplanes_size: the bytes of the planes of count elements of width bytes,
 * 8 * width * ceil(count / 8).
 *
 * Returns 0 when count is 0 (no planes, and a call of that count reads and
 * writes nothing), when width is 0, and when the size does not fit in a
 * size_t. For a width above 0 and a count above 0, 0 means the last;
 * bitplanes_transpose then returns BITPLANES_ERROR_OVERFLOW.
 * Reads and writes no memory. */
BITPLANES_API size_t bitplanes_size(size_t count, size_t width);

/* bitplanes_transpose: the planes of count elements of width bytes.
 *
 * Reads the count * width bytes at elements. Writes the first
 * bitplanes_size(count, width) of the size bytes at planes, the planes' bytes,
 * the unused bits of each plane's last byte (when count is not a multiple of
 * 8) as 0, and no other byte. Those planes' bytes must not share a byte with
 * the elements; the rest of the size bytes may, since nothing touches them.
 * A count of 0 reads and writes nothing, whatever the pointers and size.
 *
 * Returns BITPLANES_OK, or a negative BITPLANES_ERROR_* (the first that
 * applies, as enum bitplanes_result lists them), having then written
 * nothing. */
BITPLANES_API int bitplanes_transpose(const void *elements, size_t count, size_t width,
                                      void *planes, size_t size);

/* bitplanes_untranspose: the inverse, the count elements of width bytes that
 * the planes hold.
 *
 * Reads the first bitplanes_size(count, width) of the size bytes at planes,
 * the planes' bytes, as bitplanes_transpose lays them out; the unused bits of
 * each plane's last byte have no effect on the elements, whatever they hold.
 * Writes the count * width bytes at elements, and no other byte. The
 * elements must not share a byte with the planes' bytes. A count of 0 reads
 * and writes nothing, whatever the pointers and size.
 *
 * Returns BITPLANES_OK, or a negative BITPLANES_ERROR_* as
 * bitplanes_transpose does, having then written nothing. */
BITPLANES_API int bitplanes_untranspose(const void *planes, size_t size, size_t count, size_t width,
                                        void *elements);

/* bitplanes_transpose_strided: as bitplanes_transpose, with the planes
 * stride bytes apart, stride at least ceil(count / 8): plane p at planes + p
 * * stride, the size bytes at planes holding them all.
 *
 * Reads the count * width bytes at elements. Writes the ceil(count / 8)
 * bytes of each plane, the unused bits of its last byte as 0, and no byte
 * between the planes or after the last. The planes' span (see enum
 * bitplanes_result) must not share a byte with the elements. A count of 0
 * reads and writes nothing, whatever the pointers, stride and size.
 *
 * Returns BITPLANES_OK, or a negative BITPLANES_ERROR_* (the first that
 * applies), having then written nothing. */
BITPLANES_API int bitplanes_transpose_strided(const void *elements, size_t count, size_t width,
                                              void *planes, size_t stride, size_t size);

/* bitplanes_untranspose_strided: the inverse of bitplanes_transpose_strided,
 * the count elements of width bytes that the planes stride bytes apart at
 * planes hold.
 *
 * Reads the ceil(count / 8) bytes of each plane (the unused bits of its last
 * byte have no effect), and no byte between them. Writes the count * width
 * bytes at elements, and no other byte. The elements must not share a byte
 * with the planes' span. A count of 0 reads and writes nothing, whatever
 * the pointers, stride and size.
 *
 * Returns BITPLANES_OK, or a negative BITPLANES_ERROR_* as
 * bitplanes_transpose_strided does, having then written nothing. */
BITPLANES_API int bitplanes_untranspose_strided(const void *planes, size_t stride, size_t size,
                                                size_t count, size_t width, void *elements);

/* bitplanes_method: the name of the method this processor runs, such as
 * "avx2", "neon" or "portable", chosen at the first call that needs it from
 * what the processor reports.
 *
 * Returns a string that lives as long as the process, the same for its whole
 * life; never null. */
BITPLANES_API const char *bitplanes_method(void);

/* bitplanes_strerror: a sentence that says what a result of
 * bitplanes_transpose or bitplanes_untranspose means.
 *
 * Returns, for any int, a string that lives as long as the process; never
 * null. */
BITPLANES_API const char *bitplanes_strerror(int result);

/* bitplanes_version: the version of the library linked, BITPLANES_VERSION as
 * it was built, which a program compares with the BITPLANES_VERSION it was
 * compiled with. */
BITPLANES_API unsigned bitplanes_version(void);

#ifdef __cplusplus
}
#endif

#endif
