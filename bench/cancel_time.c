/* usage: cancel_time N SECONDS
 * Starts N! on every core, asks it to stop after SECONDS through its progress callback,
 * and prints how long the call then took to return, in seconds: what a program that
 * offers a Cancel button waits for. The call must return ZORBATON_CANCELLED having
 * written nothing. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <zorbaton.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

typedef struct {
    double start, after, asked;
} timing;

static int stop_later(void* user, double done)
{
    timing* t = (timing*)user;
    (void)done;
    if (now() - t->start < t->after) return 0;
    t->asked = now();
    return 1;
}

static int written(void* user, const void* data, size_t size)
{
    (void)data;
    *(size_t*)user += size;
    return 0;
}

int main(int argc, char** argv)
{
    timing t;
    size_t out = 0;
    zorbaton_status s;
    if (argc != 3) {
        fprintf(stderr, "usage: cancel_time N SECONDS\n");
        return 2;
    }
    t.after = atof(argv[2]);
    t.asked = 0;
    t.start = now();
    s = zorbaton_factorial(atoll(argv[1]), 0, written, &out, stop_later, &t);
    if (s != ZORBATON_CANCELLED || out != 0) {
        fprintf(stderr, "cancel_time: %s, %zu bytes written\n", zorbaton_status_name(s), out);
        return 1;
    }
    printf("%.6f\n", now() - t.asked);
    return 0;
}
