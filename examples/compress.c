/* What bit planes are worth to a compressor: the 16-bit samples of each file
 * given, compressed by zstd as they are and after bitplanes_transpose, side
 * by side. A file is a WAV recording of 16-bit PCM, or a NIfTI-1 image of
 * 16-bit voxels (a scanner's, such as an MRI series), read whole.
 *
 * Every row is checked before it is printed: the planes, decompressed and
 * turned back by bitplanes_untranspose, must give the samples exactly.
 *
 * Usage: bitplanes-compress [-LEVEL] FILE...   (zstd's level, 3 unless given)
 */
#include <bitplanes.h>
#include <zstd.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* What a file holds: its kind, and where its samples are in it. */
struct samples {
    const char *kind;
    size_t offset;
    size_t bytes;
};

static uint32_t read32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static unsigned read16(const unsigned char *p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8;
}

/* The samples of a RIFF WAVE file, found by walking its chunks: "fmt " must
 * say 16-bit PCM (plain, or in the extensible form) before "data" holds
 * them. Returns a message, or null. */
static const char *readwav(const unsigned char *file, size_t size, struct samples *found)
{
    int pcm16 = 0;
    size_t at = 12;
    while (size - at >= 8) {
        const unsigned char *chunk = file + at;
        const size_t length = read32(chunk + 4);
        if (length > size - at - 8) {
            return "a chunk runs past the end of the file";
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16) {
                return "its fmt chunk is too short";
            }
            unsigned format = read16(chunk + 8);
            const unsigned channels = read16(chunk + 10);
            if (format == 0xfffe && length >= 40) {
                format = read16(chunk + 32); /* the subformat's first two bytes */
            }
            if (format != 1) {
                return "its samples are not PCM";
            }
            if (read16(chunk + 22) != 16 || channels == 0 || read16(chunk + 20) != 2 * channels) {
                return "its samples are not 16-bit";
            }
            pcm16 = 1;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!pcm16) {
                return "its data comes before a fmt chunk of 16-bit PCM";
            }
            if (length % 2 != 0) {
                return "its data is not whole 16-bit samples";
            }
            found->kind = "wav";
            found->offset = at + 8;
            found->bytes = length;
            return NULL;
        }
        at += 8 + length + length % 2; /* chunks are padded to an even length */
    }
    return "it has no data chunk";
}

/* The voxels of a single-file NIfTI-1 image, as its 348-byte header places
 * them: 16-bit integers, little-endian. Returns a message, or null. */
static const char *readnifti(const unsigned char *file, size_t size, struct samples *found)
{
    if (read32(file) == 0x5c010000) {
        return "it is a big-endian NIfTI-1 image, which this does not read";
    }
    const unsigned dimensions = read16(file + 40);
    const unsigned datatype = read16(file + 70);
    if (datatype != 4 && datatype != 512) { /* DT_INT16, DT_UINT16 */
        return "its voxels are not 16-bit integers";
    }
    if (dimensions < 1 || dimensions > 7) {
        return "its header gives no dimensions";
    }
    size_t count = 1;
    for (unsigned d = 1; d <= dimensions; d++) {
        const unsigned n = read16(file + 40 + 2 * d);
        if (n == 0 || n > 32767 || count > SIZE_MAX / 2 / n) {
            return "its header gives no dimensions";
        }
        count *= n;
    }
    float offset = 0;
    memcpy(&offset, file + 108, sizeof offset); /* vox_offset, a little-endian float */
    if (!(offset >= 352 && offset <= (float)size) || offset != (float)(size_t)offset) {
        return "its voxels are not where its header says";
    }
    found->kind = "nifti";
    found->offset = (size_t)offset;
    found->bytes = 2 * count;
    if (found->bytes > size - found->offset) {
        return "it ends before its voxels do";
    }
    return NULL;
}

static const char *readsamples(const unsigned char *file, size_t size, struct samples *found)
{
    if (size >= 12 && memcmp(file, "RIFF", 4) == 0 && memcmp(file + 8, "WAVE", 4) == 0) {
        return readwav(file, size, found);
    }
    if (size >= 352 && memcmp(file + 344, "n+1", 4) == 0) {
        return readnifti(file, size, found);
    }
    return "it is neither a WAV file nor a NIfTI-1 image";
}

static unsigned char *readfile(const char *path, size_t *size)
{
    FILE *f = fopen(path, "rb");
    if (f == NULL) {
        return NULL;
    }
    unsigned char *data = NULL;
    size_t used = 0;
    size_t room = 0;
    size_t got = 0;
    do {
        if (used == room) {
            room = room == 0 ? 1 << 20 : 2 * room;
            unsigned char *more = realloc(data, room);
            if (more == NULL) {
                free(data);
                fclose(f);
                return NULL;
            }
            data = more;
        }
        got = fread(data + used, 1, room - used, f);
        used += got;
    } while (got != 0);
    if (ferror(f)) {
        free(data);
        data = NULL;
    }
    fclose(f);
    *size = used;
    return data;
}

/* bytes compressed at level into a buffer of its own, or null. */
static unsigned char *compress(const void *bytes, size_t size, int level, size_t *compressed)
{
    const size_t room = ZSTD_compressBound(size);
    unsigned char *out = malloc(room);
    if (out == NULL) {
        return NULL;
    }
    *compressed = ZSTD_compress(out, room, bytes, size, level);
    if (ZSTD_isError(*compressed)) {
        free(out);
        return NULL;
    }
    return out;
}

/* One file's row, or a message on standard error. Returns 0 if printed. */
static int row(const char *path, int level)
{
    size_t size = 0;
    unsigned char *file = readfile(path, &size);
    if (file == NULL) {
        perror(path);
        return 1;
    }
    struct samples found;
    const char *refused = readsamples(file, size, &found);
    if (refused != NULL) {
        fprintf(stderr, "bitplanes-compress: %s: %s\n", path, refused);
        free(file);
        return 1;
    }
    const unsigned char *samples = file + found.offset;
    const size_t count = found.bytes / 2;
    const size_t planesize = bitplanes_size(count, 2);
    unsigned char *planes = malloc(planesize + 1);
    unsigned char *back = malloc(found.bytes + 1);
    size_t raw = 0;
    size_t packed = 0;
    unsigned char *rawz = compress(samples, found.bytes, level, &raw);
    unsigned char *planesz = NULL;
    const char *failed = "out of memory";
    if (planes != NULL && back != NULL && rawz != NULL) {
        const int result = bitplanes_transpose(samples, count, 2, planes, planesize);
        failed = bitplanes_strerror(result);
        if (result == BITPLANES_OK) {
            planesz = compress(planes, planesize, level, &packed);
            failed = "zstd cannot compress the planes";
        }
    }
    if (planesz != NULL) {
        /* The way back, as a reader of the compressed planes would take it. */
        failed = "the planes do not give the samples back";
        if (ZSTD_decompress(planes, planesize, planesz, packed) == planesize &&
            bitplanes_untranspose(planes, planesize, count, 2, back) == BITPLANES_OK &&
            memcmp(back, samples, found.bytes) == 0) {
            failed = NULL;
        }
    }
    if (failed == NULL) {
        const char *name = strrchr(path, '/') != NULL ? strrchr(path, '/') + 1 : path;
        printf("%-20s %-5s %9zu %9zu %9zu %16zu %6.1f %%\n", name, found.kind, count, found.bytes,
               raw, packed, 100.0 * ((double)raw - (double)packed) / (double)raw);
    } else {
        fprintf(stderr, "bitplanes-compress: %s: %s\n", path, failed);
    }
    free(planesz);
    free(rawz);
    free(back);
    free(planes);
    free(file);
    return failed != NULL;
}

int main(int argc, char **argv)
{
    int level = ZSTD_CLEVEL_DEFAULT;
    int first = 1;
    if (argc > 1 && argv[1][0] == '-') {
        char *end = NULL;
        const long asked = strtol(argv[1] + 1, &end, 10);
        if (*end != '\0' || asked < 1 || asked > ZSTD_maxCLevel()) {
            fprintf(stderr, "bitplanes-compress: the level %s is not one of zstd's, 1 to %d\n",
                    argv[1] + 1, ZSTD_maxCLevel());
            return 2;
        }
        level = (int)asked;
        first = 2;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: bitplanes-compress [-LEVEL] FILE...\n");
        return 2;
    }
    char zstd[32];
    char planes[32];
    snprintf(zstd, sizeof zstd, "zstd -%d", level);
    snprintf(planes, sizeof planes, "planes, zstd -%d", level);
    printf("%-20s %-5s %9s %9s %9s %16s %8s\n", "file", "kind", "samples", "bytes", zstd, planes,
           "smaller");
    int failed = 0;
    for (int i = first; i < argc; i++) {
        failed |= row(argv[i], level);
    }
    return failed;
}
