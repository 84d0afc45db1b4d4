/* A ".gz2" restored while another thread keeps changing it, as a caller's buffer may be
 * (Python hands bytearray and mmap buffers over in place). Whatever the bytes are when
 * they are read, the restore stays inside its buffers and ends in OK or DAMAGED: with the
 * room that zorbaton_restore_bound gives, never DST_TOO_SMALL, and never a crash. Built
 * to run under AddressSanitizer, where a write outside a buffer ends the test. */
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zorbaton.h>

#include "c_test.h"


/* Mostly 0 bytes, whose codes are long runs of 2s, and a lone 1 bit every SPACING bytes:
   where a piece of the restore starts, its first 1 is one of them, and the changer takes
   it away and puts it back as fast as it can. */
#define SIZE ((size_t)8 << 20)
#define SPACING ((size_t)4096)

typedef struct {
    unsigned char* bytes;
    atomic_int stop;
} changer;

static void* keep_changing(void* arg)
{
    changer* c = (changer*)arg;
    volatile unsigned char* p = c->bytes;
    unsigned char v = 0;
    while (!atomic_load_explicit(&c->stop, memory_order_relaxed)) {
        size_t i;
        v ^= 0x10;
        for (i = SPACING - 1; i < SIZE; i += SPACING) p[i] = v;
    }
    return NULL;
}

static int count_only(void* user, const void* data, size_t size)
{
    (void)data;
    *(size_t*)user += size;
    return 0;
}

int main(void)
{
    static const unsigned threads[] = {1, 0};
    const size_t room = zorbaton_restore_bound(ZORBATON_GZ2, SIZE);
    unsigned char* bytes = (unsigned char*)calloc(SIZE, 1);
    unsigned char* out = (unsigned char*)malloc(room);
    changer c;
    pthread_t t;
    size_t k;
    int round;
    if (bytes == NULL || out == NULL) return 1;
    bytes[SIZE - 1] = 0x80; /* a terminator, while the changer leaves it be */
    c.bytes = bytes;
    atomic_init(&c.stop, 0);
    if (pthread_create(&t, NULL, keep_changing, &c) != 0) return 1;
    for (round = 0; round < 40; ++round)
        for (k = 0; k < sizeof threads / sizeof threads[0]; ++k) {
            size_t written = 0, streamed = 0;
            zorbaton_status s = zorbaton_restore(ZORBATON_GZ2, bytes, SIZE, out, room, &written, threads[k]);
            zorbaton_stream* st;
            CHECK(s == ZORBATON_OK || s == ZORBATON_DAMAGED);
            CHECK(written <= room);
            st = zorbaton_restore_new(ZORBATON_GZ2, count_only, &streamed);
            CHECK(st != NULL && zorbaton_stream_threads(st, threads[k]) == ZORBATON_OK);
            s = zorbaton_feed(st, bytes, SIZE);
            CHECK(s == ZORBATON_OK);
            s = zorbaton_finish(st);
            CHECK(s == ZORBATON_OK || s == ZORBATON_DAMAGED);
            CHECK(streamed <= room);
            zorbaton_free(st);
        }
    atomic_store(&c.stop, 1);
    pthread_join(t, NULL);
    free(bytes);
    free(out);
    if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
