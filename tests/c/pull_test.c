/* The pulled streams as a C program sees them: every format packed and restored through
 * zorbaton_pull, the input cut at random and the output given rooms from 1 byte to twice
 * the bound, on one thread and on three, against the one-shot calls' bytes and statuses;
 * what is held between calls; a flush; the misuse it refuses; and progress and cancel on
 * the streams' feeds and pulls. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zorbaton.h>

#include "c_test.h"

typedef struct {
    unsigned char* data;
    size_t size;
    zorbaton_status status;
    int damaged_early; /* DAMAGED before the call that ends the stream */
} result;

/* What the one-shot call makes of the input: its bytes where they stand, and its status. */
static result one_shot(int pack, zorbaton_format f, const unsigned char* in, size_t n)
{
    result r;
    size_t room = pack ? zorbaton_pack_bound(f, n) : zorbaton_restore_bound(f, n);
    r.data = malloc(room + 1);
    r.status = (pack ? zorbaton_pack : zorbaton_restore)(f, in, n, r.data, room, &r.size, 1);
    return r;
}

/* The whole input through a pulled stream: fed in random pieces (0 bytes too), out in
   rooms of at most room bytes, finish given with the last piece; what it held is never
   more than a few MiB. */
static result pulled(int pack, zorbaton_format f, unsigned threads, const unsigned char* in, size_t n, size_t room)
{
    result r = {NULL, 0, ZORBATON_OK, 0};
    size_t cap = 0, held = 0, most_held = 0;
    zorbaton_in input = {in, 0, 0};
    zorbaton_stream* s = pack ? zorbaton_pack_new(f, NULL, NULL) : zorbaton_restore_new(f, NULL, NULL);
    CHECK(s != NULL && zorbaton_stream_threads(s, threads) == ZORBATON_OK);
    for (;;) {
        zorbaton_out output;
        int finish;
        size_t piece = next_random() % 4 == 0 ? 0 : 1 + next_random() % (next_random() % 2 ? 7 : 3u << 20);
        if (input.size < n) input.size += piece > n - input.size ? n - input.size : piece;
        finish = input.size == n;
        if (cap < r.size + room) {
            cap = 2 * (r.size + room);
            r.data = realloc(r.data, cap);
        }
        output.dst = r.data + r.size;
        output.size = 1 + next_random() % room;
        output.pos = 0;
        r.status = zorbaton_pull(s, &input, &output, finish, &held);
        r.size += output.pos;
        if (held > most_held) most_held = held;
        if (r.status != ZORBATON_OK && r.status != ZORBATON_DAMAGED && r.status != ZORBATON_NOT_TERNARY &&
            r.status != ZORBATON_NOT_A_BLOCK && r.status != ZORBATON_BLOCK_MINIMUM &&
            r.status != ZORBATON_NOT_A_PERMUTATION)
            break;
        if (finish && input.pos == n && held == 0) break;
        r.damaged_early |= r.status == ZORBATON_DAMAGED;
    }
    CHECK(most_held <= (size_t)16 << 20);
    zorbaton_free(s);
    return r;
}

static int same(const result* a, const result* b)
{
    return a->status == b->status && a->size == b->size && (a->size == 0 || memcmp(a->data, b->data, a->size) == 0);
}

static void test_the_same_bytes_as_one_shot(void)
{
    const size_t big = (size_t)3 << 20;
    unsigned char* input = malloc(big);
    /* (format, size of a ternary input, or 0 for the format's own shape; a byte to spoil) */
    const struct {
        zorbaton_format f;
        size_t n;
        int spoil;
    } cases[] = {{ZORBATON_GZ2, 0, -1},    {ZORBATON_GZ2, 1, -1},   {ZORBATON_GZ2, 5000, -1},
                 {ZORBATON_GZ2, big, -1},  {ZORBATON_GZ2, 5000, 3}, {ZORBATON_GZ3, 0, -1},
                 {ZORBATON_GZ3, 0, 0xFF},  {ZORBATON_GZ4, 0, -1},   {ZORBATON_GZ4, 0, 0}};
    const size_t rooms[] = {1, 7, 4096, 0};  /* 0: twice the bound */
    size_t c, k;
    for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const zorbaton_format f = cases[c].f;
        const size_t n = make_input(f, input, cases[c].n);
        result packed;
        if (cases[c].spoil >= 0) input[n / 2] = (unsigned char)cases[c].spoil; /* a refusal */
        packed = one_shot(1, f, input, n);
        for (k = 0; k < sizeof rooms / sizeof rooms[0]; ++k) {
            unsigned threads;
            for (threads = 1; threads <= 3; threads += 2) {
                const size_t room = rooms[k] != 0 ? rooms[k] : 2 * zorbaton_pack_bound(f, n) + 1;
                result got;
                if (n == big && room < 4096) continue; /* a million calls tell nothing more */
                got = pulled(1, f, threads, input, n, room);
                if (packed.status != ZORBATON_OK) got.size = packed.size = 0; /* the caller's to throw away */
                CHECK(same(&got, &packed));
                free(got.data);
                if (packed.status == ZORBATON_OK) {
                    result restored = pulled(0, f, threads, packed.data, packed.size,
                                             rooms[k] != 0 ? rooms[k] : 2 * n + 1);
                    CHECK(restored.status == ZORBATON_OK && restored.size == n && memcmp(restored.data, input, n) == 0);
                    free(restored.data);
                }
            }
        }
        free(packed.data);
    }
    /* A damaged .gz2, short and long (its last byte, which ends it, made 0): what stands
       restored, and DAMAGED once all is given, as one shot gives it. */
    {
        const unsigned char damaged[] = {0x0a, 0x00, 0x00};
        result cut;
        size_t i;
        for (i = 0; i < big; ++i) input[i] = (unsigned char)("\1\0\2"[i % 3]);
        cut = one_shot(1, ZORBATON_GZ2, input, big);
        cut.data[cut.size - 1] = 0;
        for (k = 0; k < 2; ++k) {
            const unsigned char* in = k == 0 ? damaged : cut.data;
            const size_t n = k == 0 ? sizeof damaged : cut.size;
            result whole = one_shot(0, ZORBATON_GZ2, in, n);
            size_t r;
            for (r = k == 0 ? 0 : 2; r < 4; ++r) {
                result got = pulled(0, ZORBATON_GZ2, 3, in, n, rooms[r] != 0 ? rooms[r] : 2 * 8 * n + 1);
                CHECK(whole.status == ZORBATON_DAMAGED && same(&got, &whole) && !got.damaged_early);
                free(got.data);
            }
            free(whole.data);
        }
        free(cut.data);
    }
    free(input);
}

static int write_nothing(void* user, const void* data, size_t size)
{
    (void)user, (void)data, (void)size;
    return 0;
}

typedef struct {
    unsigned char data[1000];
    size_t size;
} buffer_t;

static int collect(void* user, const void* data, size_t size)
{
    buffer_t* b = (buffer_t*)user;
    if (size > sizeof b->data - b->size) return 1;
    memcpy(b->data + b->size, data, size);
    b->size += size;
    return 0;
}

static void test_misuse(void)
{
    unsigned char data[4] = {0, 1, 2, 1}, room[64];
    size_t held = 7;
    zorbaton_in in = {data, sizeof data, 0};
    zorbaton_out out = {room, sizeof room, 0};
    zorbaton_stream* pushed = zorbaton_pack_new(ZORBATON_GZ2, write_nothing, NULL);
    zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ2, NULL, NULL);
    CHECK(s != NULL);
    /* Wrong arguments change nothing: the stream goes on afterwards. */
    CHECK(zorbaton_pull(NULL, &in, &out, 0, &held) == ZORBATON_MISUSE && held == 0);
    CHECK(zorbaton_pull(s, NULL, &out, 0, &held) == ZORBATON_MISUSE);
    CHECK(zorbaton_pull(s, &in, NULL, 0, &held) == ZORBATON_MISUSE);
    CHECK(zorbaton_pull(s, &in, &out, 0, NULL) == ZORBATON_MISUSE);
    in.pos = 5;
    CHECK(zorbaton_pull(s, &in, &out, 0, &held) == ZORBATON_MISUSE);
    in.pos = 0;
    out.pos = 65;
    CHECK(zorbaton_pull(s, &in, &out, 0, &held) == ZORBATON_MISUSE);
    out.pos = 0;
    out.dst = NULL;
    CHECK(zorbaton_pull(s, &in, &out, 0, &held) == ZORBATON_MISUSE);
    out.dst = room;
    CHECK(in.pos == 0 && out.pos == 0);
    /* The push calls on a pulled stream, and a pull on a pushed one. */
    CHECK(zorbaton_feed(s, data, sizeof data) == ZORBATON_MISUSE);
    CHECK(zorbaton_finish(s) == ZORBATON_MISUSE);
    CHECK(zorbaton_pull(pushed, &in, &out, 1, &held) == ZORBATON_MISUSE);
    /* Finished, then input after its end, and any call once done. */
    CHECK(zorbaton_pull(s, &in, &out, 1, &held) == ZORBATON_OK && held == 0 && in.pos == 4 && out.pos == 1 &&
          room[0] == 0x66);
    in.size = 4;
    CHECK(zorbaton_pull(s, &in, &out, 1, &held) == ZORBATON_MISUSE);
    zorbaton_free(s);
    zorbaton_free(pushed);
}

/* A flush has the whole bytes of the input so far held for the next pull: those the
   push stream's flush writes. */
static void test_flush(void)
{
    unsigned char data[1000], room[1000];
    buffer_t pushed = {0};
    size_t held = 0;
    zorbaton_in in = {data, sizeof data, 0};
    zorbaton_out out = {room, sizeof room, 0};
    zorbaton_stream* push = zorbaton_pack_new(ZORBATON_GZ2, collect, &pushed);
    zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ2, NULL, NULL);
    make_ternary(data, sizeof data);
    CHECK(zorbaton_feed(push, data, sizeof data) == ZORBATON_OK && zorbaton_flush(push) == ZORBATON_OK);
    CHECK(zorbaton_pull(s, &in, &out, 0, &held) == ZORBATON_OK && in.pos == sizeof data && held == 0);
    CHECK(out.pos < pushed.size);
    CHECK(zorbaton_flush(s) == ZORBATON_OK);
    CHECK(zorbaton_pull(s, &in, &out, 0, &held) == ZORBATON_OK && held == 0);
    CHECK(out.pos == pushed.size && memcmp(room, pushed.data, out.pos) == 0);
    zorbaton_free(s);
    zorbaton_free(push);
}

static int calls;
static int stop_at(void* user, double done)
{
    CHECK(done >= 0 && done <= 1);
    return ++calls >= *(int*)user;
}

/* A feed or a pull of 16 MiB tells progress between its slices, and stops when told to:
   CANCELLED then, and every later call too. */
static void test_progress_and_cancel(void)
{
    const size_t n = (size_t)16 << 20;
    unsigned char* input = malloc(n);
    unsigned char* room = malloc(n);
    int pulling;
    make_ternary(input, n);
    for (pulling = 0; pulling < 2; ++pulling) {
        int never = 1 << 30, second = 2;
        zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ2, pulling ? NULL : write_nothing, NULL);
        zorbaton_in in = {input, n, 0};
        zorbaton_out out = {room, n, 0};
        size_t held = 0;
        calls = 0;
        CHECK(zorbaton_stream_progress(s, stop_at, &never) == ZORBATON_OK);
        CHECK((pulling ? zorbaton_pull(s, &in, &out, 0, &held) : zorbaton_feed(s, input, n)) == ZORBATON_OK);
        CHECK(calls >= 4);
        calls = 0;
        CHECK(zorbaton_stream_progress(s, stop_at, &second) == ZORBATON_OK);
        in.pos = 0;
        out.pos = 0;
        CHECK((pulling ? zorbaton_pull(s, &in, &out, 0, &held) : zorbaton_feed(s, input, n)) == ZORBATON_CANCELLED);
        CHECK(calls == 2 && (!pulling || in.pos < n));
        CHECK((pulling ? zorbaton_pull(s, &in, &out, 1, &held) : zorbaton_finish(s)) == ZORBATON_CANCELLED);
        zorbaton_free(s);
    }
    free(input);
    free(room);
}

int main(void)
{
    test_the_same_bytes_as_one_shot();
    test_misuse();
    test_flush();
    test_progress_and_cancel();
    if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
