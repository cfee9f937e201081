// Prints the bit-by-bit model's text for the test vector: what the program
// must print, for builds whose program the test suite cannot start itself.
#include "model.h"
#include "testvector.h"

#include <cstdio>

int main()
{
    const std::string text = modeltext(testvector512);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
