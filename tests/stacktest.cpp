// The stack a call of the library takes, at most BITPLANES_STACK bytes as
// bitplanes.h says: every method of the build, both ways, at several widths
// and counts, on a thread of the smallest stack the system allows and in a
// signal handler on an alternate stack of 8 KiB, each stack painted first
// and the deepest byte the calls changed found after.

#include "bitplanes.h"
#include "method.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits.h>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t paint = 0x5a;

// What the calls transpose, made before the stack they run on is entered.
struct work {
    std::vector<std::uint8_t> elements;
    std::vector<std::uint8_t> planes;
    std::vector<std::uint8_t> back;
    std::string failed;
};

// Every method of the build that the processor runs, both ways, at widths of
// every kind and counts of few elements, of a block and a tail, and of
// spans.
void calls(work &w)
{
    for (std::size_t i = 0; i < bitplanes::methodcount(); ++i) {
        const bitplanes::method &m = bitplanes::methodat(i);
        if (!m.runs()) {
            continue;
        }
        for (std::size_t width : {1U, 2U, 3U, 4U, 8U, 12U, 16U}) {
            for (std::size_t count : {1U, 100U, 513U, 1029U, 4103U}) {
                const std::size_t stride = (count + 7) / 8;
                const std::size_t size = 8 * width * stride;
                const int there = bitplanes::transposewith(m, w.elements.data(), count, width,
                                                           w.planes.data(), stride, size);
                const int back = bitplanes::untransposewith(m, w.planes.data(), stride, size,
                                                            count, width, w.back.data());
                if ((there != BITPLANES_OK || back != BITPLANES_OK) && w.failed.empty()) {
                    w.failed = std::string(m.name) + ": " + bitplanes_strerror(there) + ", " +
                               bitplanes_strerror(back);
                }
            }
        }
    }
}

work &prepared()
{
    static work w = [] {
        work made;
        made.elements.resize(4103 * 16, 7);
        made.planes.resize(4103 * 16 + 128 * 16);
        made.back.resize(4103 * 16);
        return made;
    }();
    return w;
}

// The bytes of the painted stack from its lowest to top that the calls
// changed: the depth they reached below top.
std::size_t reached(const std::uint8_t *lowest, const std::uint8_t *top)
{
    const std::uint8_t *p = lowest;
    while (p < top && *p == paint) {
        ++p;
    }
    return static_cast<std::size_t>(top - p);
}

struct onthread {
    std::uint8_t *lowest;
    std::size_t depth = 0;
};

// Paints the stack below its own frame, runs the calls, and measures.
void *runcalls(void *arg)
{
    auto *t = static_cast<onthread *>(arg);
    std::uint8_t here = 0;
    std::uint8_t *top = &here - 256;
    std::memset(t->lowest, paint, static_cast<std::size_t>(top - t->lowest));
    calls(prepared());
    t->depth = reached(t->lowest, top);
    return nullptr;
}

TEST(stack, calls_fit_a_thread_of_the_smallest_stack)
{
#if defined(BITPLANES_SANITIZE)
    GTEST_SKIP() << "a sanitizer's instrumentation takes stack of its own";
#else
    prepared();
    const auto size = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::vector<std::uint8_t> stack(size + 64);
    auto *base = stack.data() + (64 - reinterpret_cast<std::uintptr_t>(stack.data()) % 64) % 64;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstack(&attr, base, size), 0);
    onthread t{base};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, runcalls, &t), 0)
        << "no thread of " << size << " bytes of stack";
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(prepared().failed, "");
    EXPECT_LE(t.depth, std::size_t{BITPLANES_STACK}) << "on a thread of " << size << " bytes";
#endif
}

// The signal handler's: the alternate stack and the depth the calls reach.
std::uint8_t *altlowest = nullptr;
std::size_t altdepth = 0;

void handler(int)
{
    std::uint8_t here = 0;
    std::uint8_t *top = &here - 256;
    std::memset(altlowest, paint, static_cast<std::size_t>(top - altlowest));
    calls(prepared());
    altdepth = reached(altlowest, top);
}

TEST(stack, calls_fit_a_signal_handler_on_an_alternate_stack_of_8_kib)
{
#if defined(BITPLANES_SANITIZE)
    GTEST_SKIP() << "a sanitizer's instrumentation takes stack of its own";
#else
    prepared();
    constexpr std::size_t size = 8192;
    std::vector<std::uint8_t> stack(size + 64);
    altlowest = stack.data() + (64 - reinterpret_cast<std::uintptr_t>(stack.data()) % 64) % 64;
    stack_t alternate{};
    alternate.ss_sp = altlowest;
    alternate.ss_size = size;
    stack_t before{};
    ASSERT_EQ(sigaltstack(&alternate, &before), 0);
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK;
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    sigaction(SIGUSR1, &old, nullptr);
    sigaltstack(&before, nullptr);
    EXPECT_EQ(prepared().failed, "");
    EXPECT_LE(altdepth, std::size_t{BITPLANES_STACK}) << "in a handler on 8 KiB";
#endif
}

} // namespace
