#include "shared/gmp_memory.h"

#include <gmp.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace Module1 {
namespace {

// Set once a block could not be had. GNU MP is not written for an allocation that does
// not return: mpz_mul, for one, frees its result's old limbs before it asks for the new
// ones, so that an mpz thrown out of there still points at the freed limbs, and its
// destructor frees them again. From a failure on, blocks are therefore kept rather than
// freed, until the work that failed has ended (giveBackMemory).
std::atomic<bool> failed{false};

// malloc's, but a block that cannot be had is std::bad_alloc, which the library reports
// as "не хватает памяти", where GNU MP's own functions would abort the program.
void* allocate(std::size_t size)
{
    void* p = std::malloc(size);
    if (p == nullptr) {
        failed = true;
        throw std::bad_alloc();
    }
    return p;
}

void* reallocate(void* p, std::size_t, std::size_t size)
{
    void* q = std::realloc(p, size);
    if (q == nullptr) {
        failed = true;
        throw std::bad_alloc();
    }
    return q;
}

void release(void* p, std::size_t)
{
    if (!failed.load(std::memory_order_relaxed)) std::free(p);
}

// malloc keeps a freed block in the arena of the thread that freed it, and gives each
// thread an arena of its own, up to eight a core: a split factorial's threads then each
// keep their share, and the peak grows with them. Four arenas keep the peak down, and
// the threads seldom wait on each other's.
constexpr int arenas = 4;

// malloc maps a block above a threshold on its own, and gives the top of its heaps back
// to the system once they are free: a factorial, which frees and takes numbers of up to
// some tens of MiB all the time, then faults every page of them in anew, about a tenth
// of its time. Blocks up to the most that malloc allows are taken from the heaps, and
// the heaps are kept, until giveBackMemory trims them.
constexpr int mappedFrom = 32 << 20;
constexpr int keptUpTo = 1 << 30;

}  // namespace

void useGmpMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::mallopt(M_ARENA_MAX, arenas);
        ::mallopt(M_MMAP_THRESHOLD, mappedFrom);
        ::mallopt(M_TRIM_THRESHOLD, keptUpTo);
        mp_set_memory_functions(allocate, reallocate, release);
    });
}

void giveBackMemory()
{
    failed = false;
    ::malloc_trim(0);
}

}  // namespace Module1
