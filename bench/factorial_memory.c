/* usage: factorial_memory N THREADS RUNS CANCELS
 * What the process holds after the factorial: RUNS calls of N! on THREADS threads (0 every
 * core), each followed by the resident memory and that after malloc_trim; then CANCELS
 * calls asked to stop halfway, each followed by the threads the process still runs at
 * the return, how long until only this one is left, and the memory then. */
#define _GNU_SOURCE
#include <dirent.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <zorbaton.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long resident_mib(void)
{
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == NULL) return -1;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    fclose(f);
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

static int threads_now(void)
{
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    struct dirent* e;
    if (d == NULL) return -1;
    while ((e = readdir(d)) != NULL) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

static int discard(void* user, const void* data, size_t size)
{
    (void)user, (void)data, (void)size;
    return 0;
}

static int stop_halfway(void* user, double done)
{
    (void)user;
    return done >= 0.5;
}

int main(int argc, char** argv)
{
    long long n;
    unsigned threads;
    int runs, cancels, k;
    long before;
    if (argc != 5) {
        fprintf(stderr, "usage: factorial_memory N THREADS RUNS CANCELS\n");
        return 2;
    }
    n = atoll(argv[1]);
    threads = (unsigned)atoi(argv[2]);
    runs = atoi(argv[3]);
    cancels = atoi(argv[4]);
    before = resident_mib();
    printf("before: %ld MiB\n", before);
    printf("%-10s %12s %12s\n", "run", "after MiB", "trimmed MiB");
    for (k = 1; k <= runs; ++k) {
        long after, trimmed;
        if (zorbaton_factorial(n, threads, discard, NULL, NULL, NULL) != ZORBATON_OK) return 1;
        after = resident_mib();
        malloc_trim(0);
        trimmed = resident_mib();
        printf("%-10d %12ld %12ld\n", k, after, trimmed);
    }
    printf("%-10s %12s %12s %12s\n", "cancel", "threads left", "ended in s", "then MiB");
    for (k = 1; k <= cancels; ++k) {
        double returned, ended;
        int left;
        if (zorbaton_factorial(n, threads, discard, NULL, stop_halfway, NULL) != ZORBATON_CANCELLED) return 1;
        returned = now();
        left = threads_now() - 1;
        /* Up to a minute for the work left behind to end. */
        while (threads_now() > 1 && now() - returned < 60) usleep(1000);
        ended = now() - returned;
        printf("%-10d %12d %12.3f %12ld\n", k, left, ended, resident_mib());
    }
    return 0;
}
