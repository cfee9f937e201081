// The stack a call of the library takes, at most BITPLANES_STACK bytes as
// bitplanes.h says: every method of the build, both ways, at several widths
// and counts, on a thread of the smallest stack the system allows and in a
// signal handler on an alternate stack of the size the system advises, each
// stack painted first and the deepest byte the calls changed found after.
// Each stack lies on inaccessible pages, so that a frame that leaps past its
// bottom without writing the painted bytes crashes the test.

#include "bitplanes.h"
#include "method.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits.h>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t paint = 0x5a;

#if defined(BITPLANES_SANITIZE)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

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
                const int back = bitplanes::untransposewith(m, w.planes.data(), stride, size, count,
                                                            width, w.back.data());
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

// size bytes of stack from lowest up, above 256 KiB of inaccessible pages.
class guardedstack {
public:
    explicit guardedstack(std::size_t size)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        usable = (size + page - 1) / page * page;
        void *m = mmap(nullptr, guard + usable, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) {
            mapping = static_cast<std::uint8_t *>(m);
            if (mprotect(mapping + guard, usable, PROT_READ | PROT_WRITE) == 0) {
                lowest = mapping + guard;
            }
        }
    }
    guardedstack(const guardedstack &) = delete;
    guardedstack &operator=(const guardedstack &) = delete;
    ~guardedstack()
    {
        if (mapping != nullptr) {
            munmap(mapping, guard + usable);
        }
    }
    std::uint8_t *lowest = nullptr; // null if it could not be made

private:
    static constexpr std::size_t guard = 256 * 1024;
    std::uint8_t *mapping = nullptr;
    std::size_t usable = 0;
};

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
    if (sanitized) {
        GTEST_SKIP() << "a sanitizer's instrumentation takes stack of its own";
    }
    prepared();
    const auto size = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    guardedstack stack(size);
    ASSERT_NE(stack.lowest, nullptr);
    std::uint8_t *base = stack.lowest;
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

TEST(stack, calls_fit_a_signal_handler_on_the_advised_alternate_stack)
{
    if (sanitized) {
        GTEST_SKIP() << "a sanitizer's instrumentation takes stack of its own";
    }
    prepared();
    const auto size = static_cast<std::size_t>(sysconf(_SC_SIGSTKSZ));
    guardedstack stack(size);
    ASSERT_NE(stack.lowest, nullptr);
    altlowest = stack.lowest;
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
    EXPECT_LE(altdepth, std::size_t{BITPLANES_STACK}) << "in a handler on " << size << " bytes";
}

} // namespace
