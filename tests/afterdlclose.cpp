// The strings of bitplanes_method() and bitplanes_strerror() live as long as
// the process, as the manual says, even after the library that returned them
// is closed: a program opens the shared library, takes both, closes it and
// reads them. A string unmapped with the library faults here.
// Usage: afterdlclose LIBRARY
#include "bitplanes.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: afterdlclose LIBRARY\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        (void)std::fprintf(stderr, "afterdlclose: %s\n", dlerror());
        return 1;
    }
    auto *method = reinterpret_cast<const char *(*)()>(dlsym(library, "bitplanes_method"));
    auto *message = reinterpret_cast<const char *(*)(int)>(dlsym(library, "bitplanes_strerror"));
    if (method == nullptr || message == nullptr) {
        (void)std::fprintf(stderr, "afterdlclose: %s lacks a call\n", argv[1]);
        return 1;
    }
    const char *name = method();
    const char *said = message(BITPLANES_ERROR_SIZE);
    char names[64];
    char saids[256];
    (void)std::snprintf(names, sizeof names, "%s", name);
    (void)std::snprintf(saids, sizeof saids, "%s", said);
    if (dlclose(library) != 0) {
        (void)std::fprintf(stderr, "afterdlclose: %s\n", dlerror());
        return 1;
    }
    if (std::strcmp(name, names) != 0 || std::strcmp(said, saids) != 0) {
        (void)std::fprintf(stderr, "afterdlclose: the strings changed after dlclose\n");
        return 1;
    }
    (void)std::printf("after dlclose: the method \"%s\"; \"%s\"\n", name, said);
    return 0;
}
