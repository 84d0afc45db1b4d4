/* usage: progress_gaps FILE THREADS
 * Packs FILE's bytes into .gz2 through zorbaton_pack_progress, then restores them through
 * zorbaton_restore_progress, on THREADS threads (0: every core), and prints for each the
 * longest time in seconds between the call's start, its progress calls and its return:
 * how long a program that stops on Ctrl-C or a Cancel button may wait. The outputs are
 * fresh memory, in huge pages where the system gives them, as the Python module's. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <zorbaton.h>

#include "fresh_memory.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

typedef struct {
    double last, longest;
} gaps;

static void mark(gaps* g)
{
    const double t = now();
    if (t - g->last > g->longest) g->longest = t - g->last;
    g->last = t;
}

static int on_progress(void* user, double done)
{
    (void)done;
    mark((gaps*)user);
    return 0;
}

int main(int argc, char** argv)
{
    FILE* f;
    long size;
    unsigned char *data, *packed, *back;
    size_t packed_size = 0, back_size = 0;
    unsigned threads;
    gaps pack = {0, 0}, restore = {0, 0};
    if (argc != 3 || (f = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: progress_gaps FILE THREADS\n");
        return 2;
    }
    threads = (unsigned)atoi(argv[2]);
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    rewind(f);
    data = malloc((size_t)size + 1);
    packed = fresh_memory(zorbaton_pack_bound(ZORBATON_GZ2, (size_t)size));
    back = fresh_memory((size_t)size + 1);
    if (data == NULL || packed == NULL || back == NULL || fread(data, 1, (size_t)size, f) != (size_t)size) return 1;
    fclose(f);
    pack.last = now();
    if (zorbaton_pack_progress(ZORBATON_GZ2, data, (size_t)size, packed, zorbaton_pack_bound(ZORBATON_GZ2, (size_t)size),
                               &packed_size, threads, on_progress, &pack) != ZORBATON_OK)
        return 1;
    mark(&pack);
    restore.last = now();
    if (zorbaton_restore_progress(ZORBATON_GZ2, packed, packed_size, back, (size_t)size, &back_size, threads,
                                  on_progress, &restore) != ZORBATON_OK || back_size != (size_t)size)
        return 1;
    mark(&restore);
    printf("%.4f %.4f\n", pack.longest, restore.longest);
    return 0;
}
