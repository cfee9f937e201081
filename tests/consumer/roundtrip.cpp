// A C++ program that uses libbitplanes as installed: elements of widths of
// every kind and counts around a block's edges, random, into their planes
// and back; a
// call with too small an output refused, with its message. Exits 0 only if
// everything came back exactly and the refusal was the one expected.
#include <bitplanes.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    if (bitplanes_version() != BITPLANES_VERSION) {
        (void)std::fprintf(stderr, "compiled against bitplanes.h %d, linked with the library %u\n",
                           BITPLANES_VERSION, bitplanes_version());
        return 1;
    }
    constexpr std::size_t widths[] = {1, 2, 3, 4, 8, 12, 16};
    constexpr std::size_t counts[] = {0, 1, 7, 8, 9, 255, 256, 257, 1001, 65539};
    std::mt19937 random(2026); // NOLINT(cert-msc51-cpp): a fixed seed, so failures repeat
    int trips = 0;
    for (const std::size_t width : widths) {
        for (const std::size_t count : counts) {
            std::vector<std::uint8_t> elements(count * width);
            for (auto &byte : elements) {
                byte = static_cast<std::uint8_t>(random());
            }
            std::vector<std::uint8_t> planes(bitplanes_size(count, width));
            std::vector<std::uint8_t> back(elements.size());
            const int forward =
                bitplanes_transpose(elements.data(), count, width, planes.data(), planes.size());
            const int inverse =
                bitplanes_untranspose(planes.data(), planes.size(), count, width, back.data());
            if (forward != BITPLANES_OK || inverse != BITPLANES_OK || back != elements) {
                (void)std::fprintf(stderr, "%zu elements of %zu bytes: %s, %s, %s\n", count, width,
                                   bitplanes_strerror(forward), bitplanes_strerror(inverse),
                                   back == elements ? "back exactly" : "not back as they were");
                return 1;
            }
            ++trips;
        }
    }
    std::vector<std::uint8_t> elements(64);
    std::vector<std::uint8_t> planes(bitplanes_size(32, 2) - 1);
    const int refused = bitplanes_transpose(elements.data(), 32, 2, planes.data(), planes.size());
    if (refused != BITPLANES_ERROR_SIZE) {
        (void)std::fprintf(stderr, "planes a byte short: %d (%s), not BITPLANES_ERROR_SIZE\n",
                           refused, bitplanes_strerror(refused));
        return 1;
    }
    return std::printf("C++: %d round trips exact, a byte short refused (%s), method %s\n", trips,
                       bitplanes_strerror(refused), bitplanes_method()) < 0;
}
