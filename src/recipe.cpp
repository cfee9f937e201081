// Prints the recipe of a block as JSON (recipe.h), which the build writes to
// recipe.json for the machine-code mapping.
#include "recipe.h"

#include <cstdio>

int main()
{
    const bool written = std::fputs(recipejson.data(), stdout) >= 0 && std::putchar('\n') != EOF;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}
