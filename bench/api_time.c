/* usage: api_time FILE THREADS
 * Packs FILE's bytes into .gz2 in memory through the C API, then restores them, on
 * THREADS threads (0: every core), and prints the seconds of each, the best of five (ten into fresh memory):
 *   one-shot pack, one-shot restore, the same into fresh memory, stream pack, stream
 *   restore, packed size.
 * The first one-shot calls write into a buffer of the bound, allocated once, as a program
 * that packs many files would keep it; the second into a buffer allocated for each call,
 * in huge pages where the system gives them, as a call that returns its output as new
 * memory must (the Python module's does the same); the streams write into memory that
 * grows, fresh for each run, as a program that keeps the output of one would.
 * bench/api-speed sets these beside the command line and Python. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zorbaton.h>

#include "fresh_memory.h"

typedef struct {
    unsigned char* data;
    size_t size, room;
} buffer;

static int append(void* user, const void* data, size_t size)
{
    buffer* b = (buffer*)user;
    if (b->size + size > b->room) {
        b->room = 2 * (b->size + size);
        b->data = realloc(b->data, b->room);
        if (b->data == NULL) return 1;
    }
    memcpy(b->data + b->size, data, size);
    b->size += size;
    return 0;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void refused(void)
{
    fprintf(stderr, "api_time: the library refused the input\n");
    exit(1);
}

static double stream_once(int pack, const unsigned char* in, size_t n, unsigned threads, buffer* out)
{
    double start;
    zorbaton_stream* s;
    free(out->data); /* every run from fresh memory */
    out->data = NULL;
    out->size = out->room = 0;
    start = now();
    s = pack ? zorbaton_pack_new(ZORBATON_GZ2, append, out) : zorbaton_restore_new(ZORBATON_GZ2, append, out);
    if (zorbaton_stream_threads(s, threads) != ZORBATON_OK || zorbaton_feed(s, in, n) != ZORBATON_OK ||
        zorbaton_finish(s) != ZORBATON_OK)
        refused();
    zorbaton_free(s);
    return now() - start;
}

static double one_shot(int pack, const unsigned char* in, size_t n, unsigned threads, unsigned char* out, size_t room,
                       size_t* written)
{
    const double start = now();
    const zorbaton_status s = pack ? zorbaton_pack(ZORBATON_GZ2, in, n, out, room, written, threads)
                                   : zorbaton_restore(ZORBATON_GZ2, in, n, out, room, written, threads);
    if (s != ZORBATON_OK) refused();
    return now() - start;
}

/* A one-shot call into memory of its own, freed after it. */
static double one_shot_fresh(int pack, const unsigned char* in, size_t n, unsigned threads, size_t room)
{
    const double start = now();
    size_t written;
    unsigned char* out = fresh_memory(room);
    if (out == NULL) refused();
    one_shot(pack, in, n, threads, out, room, &written);
    free(out);
    return now() - start;
}

static void keep_least(double* best, double t)
{
    if (t < *best) *best = t;
}

int main(int argc, char** argv)
{
    FILE* f;
    long n;
    unsigned char *in, *packed, *back;
    size_t packed_size = 0, back_size = 0, packed_room, back_room;
    buffer streamed = {NULL, 0, 0};
    double best[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
    unsigned threads;
    int i;
    if (argc != 3 || (f = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: api_time FILE THREADS\n");
        return 2;
    }
    threads = (unsigned)strtoul(argv[2], NULL, 10);
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    rewind(f);
    in = malloc((size_t)n + 1);
    if (in == NULL || fread(in, 1, (size_t)n, f) != (size_t)n) return 1;
    fclose(f);
    packed_room = zorbaton_pack_bound(ZORBATON_GZ2, (size_t)n);
    packed = malloc(packed_room);
    if (packed == NULL) return 1;
    one_shot(1, in, (size_t)n, threads, packed, packed_room, &packed_size);
    back_room = zorbaton_restore_bound(ZORBATON_GZ2, packed_size);
    back = malloc(back_room);
    if (back == NULL) return 1;
    one_shot(0, packed, packed_size, threads, back, back_room, &back_size); /* its pages, once */
    for (i = 0; i < 5; ++i) {
        keep_least(&best[0], one_shot(1, in, (size_t)n, threads, packed, packed_room, &packed_size));
        keep_least(&best[1], one_shot(0, packed, packed_size, threads, back, back_room, &back_size));
        if (back_size != (size_t)n || memcmp(back, in, (size_t)n) != 0) return 1;
    }
    for (i = 0; i < 10; ++i) {
        keep_least(&best[2], one_shot_fresh(1, in, (size_t)n, threads, packed_room));
        keep_least(&best[3], one_shot_fresh(0, packed, packed_size, threads, back_room));
    }
    for (i = 0; i < 5; ++i) {
        keep_least(&best[4], stream_once(1, in, (size_t)n, threads, &streamed));
        keep_least(&best[5], stream_once(0, packed, packed_size, threads, &streamed));
        if (streamed.size != (size_t)n || memcmp(streamed.data, in, (size_t)n) != 0) return 1;
    }
    printf("%.4f %.4f %.4f %.4f %.4f %.4f %zu\n", best[0], best[1], best[2], best[3], best[4], best[5], packed_size);
    return 0;
}
