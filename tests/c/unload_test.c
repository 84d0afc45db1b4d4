/* The library unloaded right after a cancelled factorial: the work that the cancel left to
 * end on its own has ended by the time dlclose returns, and nothing of it runs on in code
 * that is gone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <zorbaton.h>

#include "c_test.h"

typedef zorbaton_status (*factorial_fn)(long long, unsigned, zorbaton_write_fn, void*, zorbaton_progress_fn, void*);

/* Whether the library is still mapped into the process. */
static int mapped(const char* path)
{
    const char* base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
    char line[4096];
    int found = 0;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == NULL) return -1;
    while (!found && fgets(line, sizeof line, maps) != NULL) found = strstr(line, base) != NULL;
    fclose(maps);
    return found;
}

static int discard(void* user, const void* data, size_t size)
{
    (void)user, (void)data, (void)size;
    return 0;
}

static int stop(void* user, double done)
{
    (void)user, (void)done;
    return 1;
}

int main(int argc, char** argv)
{
    void* library;
    factorial_fn factorial;
    zorbaton_status status;
    int round;
    if (argc != 2) return 2;
    /* The first round only warms up: a sanitizer's runtime starts a thread of its own
       at the first thread the library starts. */
    for (round = 0; round < 3; ++round) {
        const int before = thread_count();
        if ((library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) == NULL) {
            fprintf(stderr, "dlopen: %s\n", dlerror());
            return 1;
        }
        *(void**)&factorial = dlsym(library, "zorbaton_factorial");
        if (factorial == NULL) return 1;
        status = factorial(3000000, 0, discard, NULL, stop, NULL);
        if (status != ZORBATON_CANCELLED) {
            fprintf(stderr, "the factorial was not cancelled: %d\n", (int)status);
            return 1;
        }
        if (dlclose(library) != 0) return 1;
        if (mapped(argv[1]) != 0) {
            fprintf(stderr, "the library is still mapped after dlclose\n");
            return 1;
        }
        if (round > 0 && thread_count() != before) {
            fprintf(stderr, "%d threads run on after dlclose\n", thread_count() - before);
            return 1;
        }
    }
    return 0;
}
