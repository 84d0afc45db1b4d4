#include "app/gmp_memory.h"

#include <gmp.h>
#include <malloc.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace Module1 {
namespace {

// malloc's, but a block that cannot be had is std::bad_alloc, which the library reports
// as "не хватает памяти", where GNU MP's own functions would abort the program.
void* allocate(std::size_t size)
{
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* reallocate(void* p, std::size_t, std::size_t size)
{
    void* q = std::realloc(p, size);
    if (q == nullptr) throw std::bad_alloc();
    return q;
}

void release(void* p, std::size_t) { std::free(p); }

// malloc keeps a freed block in the arena of the thread that freed it, and gives each
// thread an arena of its own up to eight a core: a split factorial's threads then each
// keep their share, and the peak grows with them. Four arenas keep the peak near one's,
// and the threads seldom wait on each other's (8388608!: 4.8 s at 300 MB, against 4.7 s
// at 480 MB with malloc's own count).
constexpr int arenas = 4;

}  // namespace

void useGmpMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::mallopt(M_ARENA_MAX, arenas);
        mp_set_memory_functions(allocate, reallocate, release);
    });
}

void giveBackMemory() { ::malloc_trim(0); }

}  // namespace Module1
