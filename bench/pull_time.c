/* The pulled streams beside the pushed ones: 256 MiB of random ternary bytes packed and
 * restored through a stream fed 1 MiB at a time, its output written by a callback into
 * one buffer (push) or pulled into a room of 64 KiB or of 4 MiB and copied into it
 * (pull), on one thread and on every core; the best of five runs, in seconds.
 * usage: pull_time */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zorbaton.h>

typedef struct {
    unsigned char* at;
    size_t used;
} into;

static int append(void* user, const void* data, size_t size)
{
    into* o = (into*)user;
    memcpy(o->at + o->used, data, size);
    o->used += size;
    return 0;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* One run: the input through a stream into out; room 0 pushes. Its output's size. */
static size_t once(int pack, unsigned threads, const unsigned char* in, size_t n, unsigned char* out, size_t room)
{
    static unsigned char buffer[4 << 20];
    const size_t piece = (size_t)1 << 20;
    into o = {out, 0};
    zorbaton_stream* s = pack ? zorbaton_pack_new(ZORBATON_GZ2, room ? NULL : append, &o)
                              : zorbaton_restore_new(ZORBATON_GZ2, room ? NULL : append, &o);
    size_t at = 0, held = 0;
    zorbaton_stream_threads(s, threads);
    if (room == 0) {
        for (at = 0; at < n; at += piece) zorbaton_feed(s, in + at, n - at < piece ? n - at : piece);
        zorbaton_finish(s);
    } else {
        do {
            zorbaton_in zin = {in + at, at < n ? (n - at < piece ? n - at : piece) : 0, 0};
            const int last = at + zin.size == n;
            do {
                zorbaton_out zout = {buffer, room, 0};
                zorbaton_pull(s, &zin, &zout, last, &held);
                memcpy(out + o.used, buffer, zout.pos);
                o.used += zout.pos;
            } while (zin.pos < zin.size || held > 0);
            at += zin.size;
        } while (at < n);
    }
    zorbaton_free(s);
    return o.used;
}

int main(void)
{
    const size_t n = (size_t)256 << 20;
    unsigned char* in = malloc(n);
    unsigned char* packed = malloc(zorbaton_pack_bound(ZORBATON_GZ2, n));
    unsigned char* back = malloc(n);
    const size_t rooms[3] = {0, 64 << 10, 4 << 20};
    unsigned long long x = 88172645463325252ull;
    size_t i, packed_size = 0;
    int k, threads;
    for (i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        in[i] = (unsigned char)((x >> 20) % 3);
    }
    printf("256 MiB of random ternary bytes, a stream fed 1 MiB at a time, best of five (s)\n");
    printf("%-8s %-8s %8s %10s %10s\n", "threads", "call", "push", "pull 64K", "pull 4M");
    for (threads = 1; threads >= 0; --threads) {
        int pack;
        for (pack = 1; pack >= 0; --pack) {
            printf("%-8s %-8s", threads ? "1" : "all", pack ? "pack" : "restore");
            for (k = 0; k < 3; ++k) {
                double best = 1e9;
                int run;
                for (run = 0; run < 5; ++run) {
                    const double t = now();
                    const size_t made = pack ? once(1, (unsigned)threads, in, n, packed, rooms[k])
                                             : once(0, (unsigned)threads, packed, packed_size, back, rooms[k]);
                    const double took = now() - t;
                    if (pack) packed_size = made;
                    else if (made != n || memcmp(back, in, n) != 0) {
                        fprintf(stderr, "pull_time: the restore is not the input\n");
                        return 1;
                    }
                    if (took < best) best = took;
                }
                printf(" %9.3f", best);
            }
            printf("\n");
        }
    }
    free(in);
    free(packed);
    free(back);
    return 0;
}
