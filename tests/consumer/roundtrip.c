/* A C program that uses libbitplanes as installed: reads a file of
 * little-endian elements (16-bit unless a width is given), transposes them
 * into their planes and back, and again in two parts at the planes' stride,
 * and says whether they came back exactly, the parts' planes the same, and
 * by which method. Exits 0 only if they did. */
#include <bitplanes.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The whole of the file at path, in a buffer of *size bytes, or null. */
static unsigned char *readfile(const char *path, size_t *size)
{
    FILE *f = fopen(path, "rb");
    unsigned char *data = NULL;
    size_t used = 0;
    size_t room = 0;
    size_t got = 0;
    if (f == NULL) {
        return NULL;
    }
    do {
        if (used == room) {
            unsigned char *more = realloc(data, room == 0 ? 65536 : 2 * room);
            if (more == NULL) {
                free(data);
                fclose(f);
                return NULL;
            }
            data = more;
            room = room == 0 ? 65536 : 2 * room;
        }
        got = fread(data + used, 1, room - used, f);
        used += got;
    } while (got != 0);
    if (ferror(f) || fclose(f) != 0) {
        free(data);
        return NULL;
    }
    *size = used;
    return data;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: roundtrip FILE [WIDTH]\n");
        return 2;
    }
    if (bitplanes_version() != BITPLANES_VERSION) {
        fprintf(stderr, "roundtrip: compiled against bitplanes.h %d, linked with the library %u\n",
                BITPLANES_VERSION, bitplanes_version());
        return 1;
    }
    const size_t width = argc == 3 ? strtoul(argv[2], NULL, 10) : 2;
    size_t bytes = 0;
    unsigned char *elements = readfile(argv[1], &bytes);
    if (elements == NULL) {
        perror(argv[1]);
        return 1;
    }
    if (width == 0 || bytes % width != 0) {
        fprintf(stderr, "roundtrip: %s: %zu bytes are not whole elements of %s bytes\n", argv[1],
                bytes, argv[argc - 1]);
        free(elements);
        return 1;
    }
    const size_t count = bytes / width;
    const size_t size = bitplanes_size(count, width);
    const size_t stride = (count + 7) / 8;
    /* The first part's elements, a multiple of 8, and the rest. */
    const size_t first = count / 16 * 8;
    unsigned char *planes = malloc(size + 1);
    unsigned char *parts = malloc(size + 1);
    unsigned char *back = malloc(bytes + 1);
    int result = planes == NULL || parts == NULL || back == NULL ? BITPLANES_ERROR_NULL
                                                                 : BITPLANES_OK;
    if (result == BITPLANES_OK) {
        result = bitplanes_transpose(elements, count, width, planes, size);
    }
    if (result == BITPLANES_OK) {
        result = bitplanes_untranspose(planes, size, count, width, back);
    }
    int same = result == BITPLANES_OK && memcmp(elements, back, bytes) == 0;
    if (result == BITPLANES_OK) {
        result = bitplanes_transpose_strided(elements + first * width, count - first, width,
                                             parts + first / 8, stride, size - first / 8);
    }
    if (result == BITPLANES_OK) {
        result = bitplanes_transpose_strided(elements, first, width, parts, stride, size);
    }
    if (result == BITPLANES_OK) {
        memset(back, 0, bytes);
        result = bitplanes_untranspose_strided(parts, stride, size, first, width, back);
    }
    if (result == BITPLANES_OK) {
        result = bitplanes_untranspose_strided(parts + first / 8, stride, size - first / 8,
                                               count - first, width, back + first * width);
    }
    same = same && result == BITPLANES_OK && memcmp(planes, parts, size) == 0 &&
           memcmp(elements, back, bytes) == 0;
    if (result != BITPLANES_OK) {
        fprintf(stderr, "roundtrip: %s: %s\n", argv[1], bitplanes_strerror(result));
    } else {
        printf("%s: %zu elements of %zu bytes, %zu planes of %zu bytes, %s, method %s\n", argv[1],
               count, width, 8 * width, stride,
               same ? "back exactly, in two parts too" : "NOT back as they were",
               bitplanes_method());
    }
    free(back);
    free(parts);
    free(planes);
    free(elements);
    return same ? 0 : 1;
}
