#include "app/gmp_memory.h"

#include <gmp.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Module1 {
namespace {

// Blocks of this size and more come straight from the kernel. Below it malloc's reuse
// saves the page faults, and what the arenas keep back stays small.
constexpr std::size_t pageBlock = std::size_t{1} << 16;

void* allocate(std::size_t size)
{
    void* p = nullptr;
    if (size >= pageBlock) {
        p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) p = nullptr;
    } else {
        p = std::malloc(size);
    }
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void release(void* p, std::size_t size)
{
    if (size >= pageBlock)
        ::munmap(p, size);
    else
        std::free(p);
}

void* reallocate(void* p, std::size_t old, std::size_t size)
{
    if (old < pageBlock && size < pageBlock) {
        void* q = std::realloc(p, size);
        if (q == nullptr) throw std::bad_alloc();
        return q;
    }
    void* q = allocate(size);
    std::memcpy(q, p, old < size ? old : size);
    release(p, old);
    return q;
}

}  // namespace

void useGmpPageMemory()
{
    static std::once_flag once;
    std::call_once(once, [] { mp_set_memory_functions(allocate, reallocate, release); });
}

}  // namespace Module1
