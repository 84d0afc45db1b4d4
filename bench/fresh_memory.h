/* Memory of its own for one call's output, in huge pages where the system gives them, as
   the Python module takes for the bytes it returns: what the benchmarks time as "fresh". */
#pragma once
#include <stdlib.h>
#include <sys/mman.h>

static void* fresh_memory(size_t size)
{
    void* p = malloc(size);
#ifdef MADV_HUGEPAGE
    if (p != NULL && size > 8192) {
        const size_t at = ((size_t)p + 4095) & ~(size_t)4095;
        madvise((void*)at, (((size_t)p + size) & ~(size_t)4095) - at, MADV_HUGEPAGE);
    }
#endif
    return p;
}
