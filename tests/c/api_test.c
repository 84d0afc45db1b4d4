/* The C API as a C program sees it: round trips in random pieces, every status and its
 * text and name, the counts, misuse, two streams on two threads at once, the one-shot
 * calls at their bounds, flush, the factorial's cancel, and the threads the library
 * starts and ends, and a stream that runs out of memory. */
#define _GNU_SOURCE /* sched_getaffinity: the cores the library may take */
#include <dirent.h>
#include <sched.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zorbaton.h>

#include "c_test.h"


typedef struct {
    unsigned char* data;
    size_t size, room;
    int refuse_after; /* writes left before the callback says stop; -1: never */
} buffer;

static int append(void* user, const void* data, size_t size)
{
    buffer* b = (buffer*)user;
    if (b->refuse_after == 0) return 1;
    if (b->refuse_after > 0) --b->refuse_after;
    if (b->size + size > b->room) {
        b->room = 2 * (b->size + size);
        b->data = (unsigned char*)realloc(b->data, b->room);
    }
    memcpy(b->data + b->size, data, size);
    b->size += size;
    return 0;
}

static buffer empty_buffer(void)
{
    buffer b = {NULL, 0, 0, -1};
    return b;
}

/* The whole input through one stream, cut at random places (pieces of 0 bytes too). */
static zorbaton_status run(int pack, zorbaton_format f, const unsigned char* in, size_t n, buffer* out)
{
    zorbaton_stream* s = pack ? zorbaton_pack_new(f, append, out) : zorbaton_restore_new(f, append, out);
    zorbaton_status status = ZORBATON_OK;
    size_t at = 0;
    if (s == NULL) return ZORBATON_NO_MEMORY;
    while (at < n && status == ZORBATON_OK) {
        size_t piece = next_random() % 4 == 0 ? 0 : 1 + next_random() % (next_random() % 2 ? 7 : 5000);
        if (piece > n - at) piece = n - at;
        status = zorbaton_feed(s, in + at, piece);
        at += piece;
    }
    if (status == ZORBATON_OK) status = zorbaton_finish(s);
    zorbaton_free(s);
    return status;
}

static int same(const buffer* b, const unsigned char* data, size_t n)
{
    return b->size == n && (n == 0 || memcmp(b->data, data, n) == 0);
}

static void test_round_trips(void)
{
    static unsigned char input[300000];
    int round;
    for (round = 0; round < 40; ++round) {
        const zorbaton_format f = (zorbaton_format)(2 + round % 3);
        const size_t n = make_input(f, input, round < 3 ? (size_t)round : next_random() % sizeof input);
        buffer whole = empty_buffer(), pieces = empty_buffer(), back = empty_buffer();
        /* In one piece, then in random ones: the same bytes. */
        {
            zorbaton_stream* s = zorbaton_pack_new(f, append, &whole);
            CHECK(zorbaton_feed(s, input, n) == ZORBATON_OK);
            CHECK(zorbaton_finish(s) == ZORBATON_OK);
            zorbaton_free(s);
        }
        CHECK(run(1, f, input, n, &pieces) == ZORBATON_OK);
        CHECK(same(&pieces, whole.data, whole.size));
        CHECK(run(0, f, whole.data, whole.size, &back) == ZORBATON_OK);
        CHECK(same(&back, input, n));
        free(whole.data);
        free(pieces.data);
        free(back.data);
    }
}

/* Four megabytes of 0, 1 and 2 on one thread, on three and on every core: the same bytes. */
static void test_every_core(void)
{
    const size_t n = (size_t)4 << 20;
    unsigned char* data = malloc(n);
    buffer packed[3], restored;
    const unsigned threads[3] = {1, 3, 0};
    size_t i;
    unsigned state = 11;
    for (i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = (unsigned char)((state >> 16) % 3);
    }
    for (i = 0; i < 3; ++i) {
        zorbaton_stream* s;
        packed[i] = empty_buffer();
        s = zorbaton_pack_new(ZORBATON_GZ2, append, &packed[i]);
        CHECK(zorbaton_stream_threads(s, threads[i]) == ZORBATON_OK);
        CHECK(zorbaton_feed(s, data, n / 3) == ZORBATON_OK && zorbaton_feed(s, data + n / 3, n - n / 3) == ZORBATON_OK);
        CHECK(zorbaton_finish(s) == ZORBATON_OK);
        zorbaton_free(s);
        CHECK(packed[i].size == packed[0].size && memcmp(packed[i].data, packed[0].data, packed[0].size) == 0);
        restored = empty_buffer();
        s = zorbaton_restore_new(ZORBATON_GZ2, append, &restored);
        CHECK(zorbaton_stream_threads(s, threads[i]) == ZORBATON_OK);
        CHECK(zorbaton_feed(s, packed[i].data, packed[i].size) == ZORBATON_OK && zorbaton_finish(s) == ZORBATON_OK);
        zorbaton_free(s);
        CHECK(same(&restored, data, n));
        free(restored.data);
    }
    for (i = 0; i < 3; ++i) free(packed[i].data);
    free(data);
}

static void test_known_bytes(void)
{
    static const unsigned char ternary[] = {0, 1, 2, 1};
    buffer b = empty_buffer();
    CHECK(run(1, ZORBATON_GZ2, ternary, sizeof ternary, &b) == ZORBATON_OK);
    CHECK(b.size == 1 && b.data[0] == 0x66);
    free(b.data);
    b = empty_buffer();
    CHECK(run(1, ZORBATON_GZ2, NULL, 0, &b) == ZORBATON_OK);
    CHECK(b.size == 1 && b.data[0] == 0x01); /* the terminator alone */
    free(b.data);
}

/* Each status the input can bring, and its text. */
static void test_statuses(void)
{
    static unsigned char block[512], perm[256], low[512];
    static const unsigned char bad_ternary[] = {0, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    static const unsigned char unterminated[] = {0x0A}; /* 0 1 0 1 0 0 0 0: 0 and 0, no terminator */
    int i;
    buffer b = empty_buffer();
    make_block(block);
    make_permutation(perm);
    for (i = 0; i < 512; ++i) low[i] = i % 2 ? 0 : 12; /* every word 12 */

    CHECK(run(1, ZORBATON_GZ2, bad_ternary, sizeof bad_ternary, &b) == ZORBATON_NOT_TERNARY);
    CHECK(run(1, ZORBATON_GZ3, block, 100, &b) == ZORBATON_NOT_A_BLOCK);
    CHECK(run(1, ZORBATON_GZ3, low, 512, &b) == ZORBATON_BLOCK_MINIMUM);
    CHECK(run(1, ZORBATON_GZ4, perm, 255, &b) == ZORBATON_NOT_A_PERMUTATION);
    CHECK(run(0, ZORBATON_GZ3, NULL, 0, &b) == ZORBATON_DAMAGED);
    free(b.data);

    /* A damaged .gz2: the values before the last stand. */
    b = empty_buffer();
    CHECK(run(0, ZORBATON_GZ2, unterminated, 1, &b) == ZORBATON_DAMAGED);
    CHECK(b.size == 1 && b.data[0] == 0);
    free(b.data);

    /* A refusal from feed as soon as it is seen, and again after. */
    {
        zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ3, append, &b);
        static unsigned char more[513];
        b = empty_buffer();
        CHECK(zorbaton_feed(s, more, 512) == ZORBATON_OK);
        CHECK(zorbaton_feed(s, more, 1) == ZORBATON_NOT_A_BLOCK);
        CHECK(zorbaton_feed(s, more, 1) == ZORBATON_NOT_A_BLOCK);
        CHECK(zorbaton_feed(s, NULL, 0) == ZORBATON_NOT_A_BLOCK);
        CHECK(zorbaton_flush(s) == ZORBATON_NOT_A_BLOCK);
        CHECK(zorbaton_finish(s) == ZORBATON_NOT_A_BLOCK);
        zorbaton_free(s);
        free(b.data);
    }
    /* .gz4 alike, past the 256 bytes of a permutation: a flush after the refusal gives the
       refusal, and writes nothing. */
    {
        zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ4, append, &b);
        static unsigned char over[257];
        b = empty_buffer();
        CHECK(zorbaton_feed(s, over, sizeof over) == ZORBATON_NOT_A_PERMUTATION);
        CHECK(zorbaton_flush(s) == ZORBATON_NOT_A_PERMUTATION);
        CHECK(zorbaton_finish(s) == ZORBATON_NOT_A_PERMUTATION);
        CHECK(b.size == 0);
        zorbaton_free(s);
        free(b.data);
    }

    /* The callback that says stop. */
    {
        static unsigned char big[1 << 21];
        b = empty_buffer();
        b.refuse_after = 1;
        CHECK(run(1, ZORBATON_GZ2, big, sizeof big, &b) == ZORBATON_WRITE_FAILED);
        free(b.data);
    }

    {
        static const struct {
            zorbaton_status status;
            const char* text;
        } texts[] = {
            {ZORBATON_OK, "ok"},
            {ZORBATON_NOT_TERNARY, "0-2"},
            {ZORBATON_DAMAGED, "архив поврежден"},
            {ZORBATON_NOT_A_BLOCK, "нужен блок из 256 слов"},
            {ZORBATON_BLOCK_MINIMUM, "минимум блока больше 11"},
            {ZORBATON_NOT_A_PERMUTATION, "нужна перестановка 0..255"},
            {ZORBATON_OUT_OF_RANGE, "n вне диапазона"},
            {ZORBATON_WRITE_FAILED, "ошибка записи файла"},
            {ZORBATON_NO_MEMORY, "не хватает памяти"},
            {ZORBATON_DST_TOO_SMALL, "мало места для результата"},
            {ZORBATON_CANCELLED, "прервано"},
            {ZORBATON_INTERNAL, "внутренняя ошибка библиотеки"},
            {ZORBATON_MISUSE, "неверный вызов библиотеки"},
        };
        size_t k;
        for (k = 0; k < sizeof texts / sizeof texts[0]; ++k) CHECK(strcmp(zorbaton_message(texts[k].status), texts[k].text) == 0);
        CHECK(strcmp(zorbaton_message((zorbaton_status)99), zorbaton_message(ZORBATON_MISUSE)) == 0);
    }
}

static void test_misuse(void)
{
    buffer b = empty_buffer();
    uint64_t counts[256];
    zorbaton_stream* s;
    CHECK(zorbaton_pack_new((zorbaton_format)5, append, &b) == NULL);
    CHECK(zorbaton_restore_new((zorbaton_format)5, NULL, &b) == NULL);
    CHECK(zorbaton_feed(NULL, "x", 1) == ZORBATON_MISUSE);
    CHECK(zorbaton_finish(NULL) == ZORBATON_MISUSE);
    CHECK(zorbaton_counts(NULL, counts, 256) == ZORBATON_MISUSE);
    zorbaton_free(NULL);

    s = zorbaton_restore_new(ZORBATON_GZ2, append, &b);
    CHECK(zorbaton_feed(s, NULL, 0) == ZORBATON_OK);
    CHECK(zorbaton_feed(s, NULL, 3) == ZORBATON_MISUSE);
    CHECK(zorbaton_counts(s, counts, 256) == ZORBATON_MISUSE); /* restoring .gz2 plots nothing */
    CHECK(zorbaton_finish(s) == ZORBATON_DAMAGED);
    CHECK(zorbaton_finish(s) == ZORBATON_MISUSE);
    CHECK(zorbaton_feed(s, "x", 1) == ZORBATON_MISUSE);
    zorbaton_free(s);

    s = zorbaton_pack_new(ZORBATON_GZ2, append, &b);
    CHECK(zorbaton_counts(s, counts, 65536) == ZORBATON_MISUSE);
    CHECK(zorbaton_stream_threads(s, 3) == ZORBATON_OK);
    CHECK(zorbaton_feed(s, "\1", 1) == ZORBATON_OK);
    CHECK(zorbaton_stream_threads(s, 1) == ZORBATON_MISUSE); /* only before the first feed */
    CHECK(zorbaton_stream_threads(NULL, 1) == ZORBATON_MISUSE);
    zorbaton_free(s); /* unfinished */
    free(b.data);
    CHECK(zorbaton_factorial(5, 1, NULL, NULL, NULL, NULL) == ZORBATON_MISUSE);
    /* No buffer where there is room to write: refused, with nothing said written. */
    {
        size_t written = 7;
        CHECK(zorbaton_pack(ZORBATON_GZ2, "\1", 1, NULL, 16, &written, 1) == ZORBATON_MISUSE);
        CHECK(zorbaton_restore(ZORBATON_GZ2, "\x66", 1, NULL, 16, &written, 1) == ZORBATON_MISUSE);
        CHECK(zorbaton_pack(ZORBATON_GZ2, "\1", 1, NULL, 0, &written, 1) == ZORBATON_DST_TOO_SMALL);
    }
}

static void test_counts(void)
{
    static unsigned char block[512];
    static uint64_t words[65536];
    static const unsigned char bytes[] = {2, 0, 1, 1, 7, 1, 0, 1, 1, 1, 1, 1, 2, 2};
    uint64_t counts[256];
    buffer b = empty_buffer(), packed = empty_buffer();
    zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ2, append, &b);
    int i;
    uint64_t total = 0;
    zorbaton_feed(s, bytes, 3);
    CHECK(zorbaton_counts(s, counts, 256) == ZORBATON_OK);
    CHECK(counts[0] == 1 && counts[1] == 1 && counts[2] == 1);
    CHECK(zorbaton_feed(s, bytes + 3, sizeof bytes - 3) == ZORBATON_NOT_TERNARY);
    CHECK(zorbaton_counts(s, counts, 256) == ZORBATON_OK); /* counted on past the refusal */
    CHECK(counts[0] == 2 && counts[1] == 8 && counts[2] == 3 && counts[7] == 1);
    zorbaton_free(s);

    /* .gz3 both ways: the words of the block. */
    make_block(block);
    s = zorbaton_pack_new(ZORBATON_GZ3, append, &packed);
    zorbaton_feed(s, block, sizeof block);
    CHECK(zorbaton_finish(s) == ZORBATON_OK);
    CHECK(zorbaton_counts(s, words, 65536) == ZORBATON_OK);
    for (i = 0; i < 65536; ++i) total += words[i];
    CHECK(total == 256);
    CHECK(words[block[34] + 256 * block[35]] >= 1);
    zorbaton_free(s);
    s = zorbaton_restore_new(ZORBATON_GZ3, append, &b);
    zorbaton_feed(s, packed.data, packed.size);
    CHECK(zorbaton_finish(s) == ZORBATON_OK);
    {
        static uint64_t restored[65536];
        CHECK(zorbaton_counts(s, restored, 65536) == ZORBATON_OK);
        CHECK(memcmp(restored, words, sizeof words) == 0);
    }
    zorbaton_free(s);
    free(b.data);
    free(packed.data);
}

static int moved(void* user, double done)
{
    double* last = (double*)user;
    CHECK(done >= *last && done <= 1.0);
    *last = done;
    return 0;
}

static int refuse(void* user, const void* data, size_t size)
{
    (void)user;
    (void)data;
    (void)size;
    return 1;
}

static int stop_at_once(void* user, double done)
{
    (void)done;
    ++*(int*)user;
    return 1;
}

static void test_factorial(void)
{
    buffer b = empty_buffer();
    double last = 0;
    CHECK(zorbaton_factorial(20, 0, append, &b, NULL, NULL) == ZORBATON_OK);
    CHECK(same(&b, (const unsigned char*)"2432902008176640000", 19));
    b.size = 0;
    CHECK(zorbaton_factorial(-7, 1, append, &b, moved, &last) == ZORBATON_OK);
    CHECK(same(&b, (const unsigned char*)"1", 1) && last == 1.0);
    b.size = 0;
    last = 0;
    CHECK(zorbaton_factorial(30000, 3, append, &b, moved, &last) == ZORBATON_OK);
    CHECK(b.size == 121288 && last == 1.0); /* 30000! has 121288 digits */
    /* Long enough for many reports on every core: none goes back. */
    b.size = 0;
    last = 0;
    CHECK(zorbaton_factorial(600000, 0, append, &b, moved, &last) == ZORBATON_OK);
    CHECK(b.size == 3206318 && last == 1.0); /* 600000! has 3206318 digits */
    /* Below 1 on several threads, and on every core. */
    {
        static const unsigned threads[] = {4, 0};
        size_t k;
        for (k = 0; k < 2; ++k) {
            b.size = 0;
            CHECK(zorbaton_factorial(0, threads[k], append, &b, NULL, NULL) == ZORBATON_OK && same(&b, (const unsigned char*)"1", 1));
            b.size = 0;
            CHECK(zorbaton_factorial(-2147483648LL, threads[k], append, &b, NULL, NULL) == ZORBATON_OK &&
                  same(&b, (const unsigned char*)"1", 1));
        }
    }
    /* A write that fails is the call's status. */
    CHECK(zorbaton_factorial(30000, 2, refuse, NULL, NULL, NULL) == ZORBATON_WRITE_FAILED);
    CHECK(zorbaton_factorial(3, 1, refuse, NULL, NULL, NULL) == ZORBATON_WRITE_FAILED);
    /* The bound itself is in range: started, then stopped at once. */
    {
        int calls = 0;
        CHECK(zorbaton_factorial(ZORBATON_FACTORIAL_MAX, 0, append, &b, stop_at_once, &calls) == ZORBATON_CANCELLED);
        CHECK(calls == 1);
    }
    CHECK(zorbaton_factorial(ZORBATON_FACTORIAL_MAX + 1LL, 0, append, &b, NULL, NULL) == ZORBATON_OUT_OF_RANGE);
    CHECK(zorbaton_factorial(-2147483649LL, 0, append, &b, NULL, NULL) == ZORBATON_OUT_OF_RANGE);
    free(b.data);
}


static int cores(void)
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

/* Each format's one-shot round trip with exactly the room it needs, and a byte less. */
static void test_one_shot(void)
{
    static unsigned char input[200000], packed[60000], back[200000];
    int f;
    for (f = 2; f <= 4; ++f) {
        const zorbaton_format format = (zorbaton_format)f;
        const size_t n = make_input(f, input, 1 + next_random() % sizeof input);
        size_t got = 99, again = 99, back_size = 99;
        CHECK(zorbaton_pack(format, input, n, packed, zorbaton_pack_bound(format, n), &got, 0) == ZORBATON_OK);
        CHECK(got <= zorbaton_pack_bound(format, n));
        /* The bytes of a stream, and no fewer room than they take. */
        {
            buffer b = empty_buffer();
            CHECK(run(1, format, input, n, &b) == ZORBATON_OK && same(&b, packed, got));
            free(b.data);
        }
        CHECK(zorbaton_pack(format, input, n, packed, got, &again, 1) == ZORBATON_OK && again == got);
        CHECK(zorbaton_pack(format, input, n, packed, got - 1, &again, 3) == ZORBATON_DST_TOO_SMALL && again == 0);
        CHECK(zorbaton_restore(format, packed, got, back, n, &back_size, 0) == ZORBATON_OK);
        CHECK(back_size == n && memcmp(back, input, n) == 0);
        CHECK(zorbaton_restore(format, packed, got, back, n - 1, &back_size, 1) == ZORBATON_DST_TOO_SMALL && back_size == 0);
        CHECK(n <= zorbaton_restore_bound(format, got));
        CHECK(zorbaton_restored_size(format, packed, got, 0) == n && zorbaton_restored_size(format, packed, got, 1) == n);
    }
    /* A refusal writes nothing to take for a result; a damaged .gz2 what it restored. */
    {
        size_t got = 99;
        static const unsigned char three[] = {0, 1, 3};
        static const unsigned char unterminated[] = {0x0A};
        CHECK(zorbaton_pack(ZORBATON_GZ2, three, 3, packed, sizeof packed, &got, 1) == ZORBATON_NOT_TERNARY && got == 0);
        CHECK(zorbaton_restore(ZORBATON_GZ2, unterminated, 1, back, sizeof back, &got, 1) == ZORBATON_DAMAGED && got == 1 && back[0] == 0);
        CHECK(zorbaton_restored_size(ZORBATON_GZ2, unterminated, 1, 1) == 1);
        CHECK(zorbaton_restored_size(ZORBATON_GZ2, NULL, 0, 1) == 0 && zorbaton_restored_size(ZORBATON_GZ2, NULL, 1, 1) == 0);
        CHECK(zorbaton_restored_size((zorbaton_format)7, three, 1, 1) == 0);
        /* The refusal, not the room: more room would not have made it pack. */
        make_ternary(input, 100000);
        input[99999] = 3;
        CHECK(zorbaton_pack(ZORBATON_GZ2, input, 100000, packed, 10, &got, 1) == ZORBATON_NOT_TERNARY && got == 0);
        CHECK(zorbaton_pack(ZORBATON_GZ2, NULL, 0, packed, 1, &got, 1) == ZORBATON_OK && got == 1 && packed[0] == 1);
        CHECK(zorbaton_pack(ZORBATON_GZ2, NULL, 0, NULL, 0, &got, 1) == ZORBATON_DST_TOO_SMALL);
        CHECK(zorbaton_pack(ZORBATON_GZ2, NULL, 1, packed, 1, &got, 1) == ZORBATON_MISUSE);
        CHECK(zorbaton_pack(ZORBATON_GZ2, three, 1, packed, 1, NULL, 1) == ZORBATON_MISUSE);
        CHECK(zorbaton_restore((zorbaton_format)7, three, 1, back, 1, &got, 1) == ZORBATON_MISUSE);
        CHECK(zorbaton_pack_bound((zorbaton_format)7, 1) == 0 && zorbaton_restore_bound((zorbaton_format)1, 1) == 0);
        CHECK(zorbaton_restore_bound(ZORBATON_GZ2, SIZE_MAX / 4) == SIZE_MAX);
    }
}

typedef struct {
    size_t left; /* the bytes it takes before it fails */
    size_t calls;
} budget;

static int within_budget(void* user, const void* data, size_t size)
{
    budget* b = (budget*)user;
    (void)data;
    ++b->calls;
    if (size > b->left) return 1;
    b->left -= size;
    return 0;
}

/* A write that fails at the very end, where finish writes the last piece: finish says so,
   whatever the format, and even where the stream was damaged. */
static void test_failure_at_the_end(void)
{
    static unsigned char ternary[3000000], block[512], perm[256];
    static const unsigned char unterminated[] = {0x0A};
    const size_t n = sizeof ternary;
    unsigned char* packed = malloc(zorbaton_pack_bound(ZORBATON_GZ2, n));
    size_t packed_size = 0;
    unsigned threads;
    make_ternary(ternary, n);
    make_block(block);
    make_permutation(perm);
    CHECK(zorbaton_pack(ZORBATON_GZ2, ternary, n, packed, zorbaton_pack_bound(ZORBATON_GZ2, n), &packed_size, 1) == ZORBATON_OK);
    for (threads = 1; threads <= 4; threads += 3) {
        int f;
        for (f = 2; f <= 4; ++f) {
            unsigned char small[9100];
            size_t small_size = 0, full = f == 2 ? n : f == 3 ? 512 : 256;
            budget b = {0, 0};
            zorbaton_stream* s;
            if (f != 2)
                CHECK(zorbaton_pack((zorbaton_format)f, f == 3 ? block : perm, full, small, sizeof small, &small_size, 1) == ZORBATON_OK);
            b.left = full - 1;
            s = zorbaton_restore_new((zorbaton_format)f, within_budget, &b);
            CHECK(zorbaton_stream_threads(s, threads) == ZORBATON_OK);
            CHECK(zorbaton_feed(s, f == 2 ? packed : small, f == 2 ? packed_size : small_size) == ZORBATON_OK);
            CHECK(zorbaton_finish(s) == ZORBATON_WRITE_FAILED);
            zorbaton_free(s);
        }
        {
            budget b = {0, 0};
            zorbaton_stream* s = zorbaton_restore_new(ZORBATON_GZ2, within_budget, &b);
            CHECK(zorbaton_feed(s, unterminated, 1) == ZORBATON_OK && zorbaton_finish(s) == ZORBATON_WRITE_FAILED);
            zorbaton_free(s);
        }
    }
    free(packed);
}

/* Large enough for every core, with a run of 2s longer than a round: each round's values
   go into their places side by side, and come out as a stream restores them. */
static void test_one_shot_on_every_core(void)
{
    const size_t n = (size_t)12 << 20;
    unsigned char* input = malloc(n);
    unsigned char* packed = malloc(zorbaton_pack_bound(ZORBATON_GZ2, n));
    unsigned char* back = malloc(n);
    size_t got = 0, back_size = 0;
    unsigned threads;
    make_ternary(input, n);
    memset(input + (n / 3), 2, (size_t)3 << 20);
    for (threads = 0; threads <= 3; threads += 3) {
        CHECK(zorbaton_pack(ZORBATON_GZ2, input, n, packed, zorbaton_pack_bound(ZORBATON_GZ2, n), &got, threads) == ZORBATON_OK);
        memset(back, 7, n);
        CHECK(zorbaton_restore(ZORBATON_GZ2, packed, got, back, n, &back_size, threads) == ZORBATON_OK);
        CHECK(back_size == n && memcmp(back, input, n) == 0);
    }
    free(input);
    free(packed);
    free(back);
}

/* The bounds hold for the inputs that make the most: all 0 packs .gz2 into exactly its
   bound, all 0xff restores .gz2 into a byte less than its own; the largest words and the
   permutation of the largest rank. */
static void test_bounds_against_the_worst(void)
{
    static unsigned char input[40000], out[8 * 40000];
    size_t n, got;
    for (n = 0; n < 40000; n = n * 3 + 1) {
        memset(input, 0, n);
        CHECK(zorbaton_pack(ZORBATON_GZ2, input, n, out, sizeof out, &got, 1) == ZORBATON_OK);
        CHECK(got == zorbaton_pack_bound(ZORBATON_GZ2, n));
        memset(input, 0xFF, n);
        if (n > 0) {
            CHECK(zorbaton_restore(ZORBATON_GZ2, input, n, out, sizeof out, &got, 1) == ZORBATON_OK);
            CHECK(got == zorbaton_restore_bound(ZORBATON_GZ2, n) - 1);
        }
    }
    {
        int i;
        for (i = 0; i < 256; ++i) {
            input[2 * i] = input[2 * i + 1] = i == 0 ? 0 : 0xFF; /* one word 0, the rest 65535 */
            input[600 + i] = (unsigned char)(255 - i);
        }
        CHECK(zorbaton_pack(ZORBATON_GZ3, input, 512, out, zorbaton_pack_bound(ZORBATON_GZ3, 512), &got, 1) == ZORBATON_OK);
        CHECK(got > 8700); /* near the bound: the bound is no guess */
        CHECK(zorbaton_pack(ZORBATON_GZ4, input + 600, 256, out, zorbaton_pack_bound(ZORBATON_GZ4, 256), &got, 1) == ZORBATON_OK);
    }
}

static void test_names_and_versions(void)
{
    static const char* const names[] = {"ZORBATON_OK", "ZORBATON_NOT_TERNARY", "ZORBATON_DAMAGED", "ZORBATON_NOT_A_BLOCK",
                                        "ZORBATON_BLOCK_MINIMUM", "ZORBATON_NOT_A_PERMUTATION", "ZORBATON_OUT_OF_RANGE",
                                        "ZORBATON_WRITE_FAILED", "ZORBATON_NO_MEMORY", "ZORBATON_MISUSE",
                                        "ZORBATON_DST_TOO_SMALL", "ZORBATON_CANCELLED", "ZORBATON_INTERNAL"};
    char text[32];
    int k;
    for (k = 0; k < (int)(sizeof names / sizeof names[0]); ++k) {
        CHECK(strcmp(zorbaton_status_name((zorbaton_status)k), names[k]) == 0);
        CHECK(strlen(zorbaton_message((zorbaton_status)k)) > 0);
    }
    CHECK(ZORBATON_CANCELLED == 11 && ZORBATON_INTERNAL == 12); /* the numbers are the ABI */
    CHECK(strcmp(zorbaton_message(ZORBATON_INTERNAL), "внутренняя ошибка библиотеки") == 0);
    CHECK(strcmp(zorbaton_status_name((zorbaton_status)13), "ZORBATON_UNKNOWN") == 0);
    CHECK(strcmp(zorbaton_status_name((zorbaton_status)-1), "ZORBATON_UNKNOWN") == 0);
    CHECK(zorbaton_version_number() == ZORBATON_VERSION_NUMBER);
    CHECK(ZORBATON_VERSION_NUMBER == ZORBATON_VERSION_MAJOR * 10000 + ZORBATON_VERSION_MINOR * 100 + ZORBATON_VERSION_PATCH);
    sprintf(text, "%d.%d.%d", ZORBATON_VERSION_MAJOR, ZORBATON_VERSION_MINOR, ZORBATON_VERSION_PATCH);
    CHECK(strcmp(text, ZORBATON_VERSION_STRING) == 0 && strcmp(zorbaton_version(), ZORBATON_VERSION_STRING) == 0);
}

typedef struct {
    int calls, stop_at;
    double last;
} stopper;

static int stop_when_asked(void* user, double done)
{
    stopper* s = (stopper*)user;
    CHECK(done >= s->last);
    s->last = done;
    return ++s->calls >= s->stop_at;
}

/* Waits, up to 20 s, until the process has count threads: a thread joined may still be
   listed a moment, and work left to end on its own, such as a cancelled factorial's,
   ends at its next step. */
static int back_to(int count)
{
    int i;
    for (i = 0; i < 2000 && thread_count() != count; ++i) {
        const struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    return thread_count() == count;
}

/* Waits, up to 20 s, until no thread of the library's is left (a sanitizer's own stay):
   work left to end on its own, such as a cancelled factorial's, ends at its next step. */
static int settled(void)
{
    int i;
    for (i = 0; i < 2000 && library_thread_count() > 0; ++i) {
        const struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    return library_thread_count() <= 0;
}

/* Stopped at its first progress, at a later one and at its very end: nothing written,
   and the work that was left to stop on its own does, soon after. */
static void test_cancel(void)
{
    static const struct {
        long long n;
        unsigned threads;
        int stop_at;
    } cases[] = {{3000000, 0, 1}, {3000000, 2, 3}, {400000, 1, 2}, {20, 1, 1}, {-5, 4, 1}};
    size_t k;
    for (k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        buffer b = empty_buffer();
        stopper s = {0, 0, 0};
        s.stop_at = cases[k].stop_at;
        CHECK(zorbaton_factorial(cases[k].n, cases[k].threads, append, &b, stop_when_asked, &s) == ZORBATON_CANCELLED);
        CHECK(b.size == 0 && s.calls == cases[k].stop_at);
        free(b.data);
    }
    CHECK(settled());
}

static int go_on(void* user, double done)
{
    stopper* s = (stopper*)user;
    CHECK(done >= s->last && done <= 1);
    s->last = done;
    ++s->calls;
    return 0;
}

/* One-shot calls that may be stopped: the same bytes as without a progress, told in
   slices up to the whole, of a few MiB of input on any number of threads, so that a stop
   is answered soon; stopped, nothing written and no thread of theirs left. */
static void test_one_shot_progress(void)
{
    const size_t n = (size_t)40 << 20;
    unsigned char* input = (unsigned char*)malloc(n);
    unsigned char* packed = (unsigned char*)malloc(zorbaton_pack_bound(ZORBATON_GZ2, n));
    unsigned char* again = (unsigned char*)malloc(zorbaton_pack_bound(ZORBATON_GZ2, n));
    unsigned char* back = (unsigned char*)malloc(n);
    const size_t room = zorbaton_pack_bound(ZORBATON_GZ2, n);
    unsigned threads[] = {1, 3, 0};
    size_t got = 0, k;
    make_ternary(input, n);
    CHECK(zorbaton_pack(ZORBATON_GZ2, input, n, packed, room, &got, 1) == ZORBATON_OK);
    for (k = 0; k < 3; ++k) {
        stopper s = {0, 0, 0};
        size_t size = 99, restored = 99;
        const int before = thread_count();
        CHECK(zorbaton_pack_progress(ZORBATON_GZ2, input, n, again, room, &size, threads[k], go_on, &s) == ZORBATON_OK);
        CHECK(size == got && memcmp(again, packed, got) == 0 && s.last == 1 && s.calls >= (int)(n >> 23));
        s.calls = 0, s.last = 0;
        CHECK(zorbaton_restore_progress(ZORBATON_GZ2, packed, got, back, n, &restored, threads[k], go_on, &s) == ZORBATON_OK);
        CHECK(restored == n && memcmp(back, input, n) == 0 && s.last == 1 && s.calls >= (int)(got >> 21));
        s.calls = 0, s.last = 0, s.stop_at = 2;
        CHECK(zorbaton_pack_progress(ZORBATON_GZ2, input, n, again, room, &size, threads[k], stop_when_asked, &s) == ZORBATON_CANCELLED);
        CHECK(size == 0 && s.calls == 2 && back_to(before));
        s.calls = 0, s.last = 0, s.stop_at = 1;
        CHECK(zorbaton_restore_progress(ZORBATON_GZ2, packed, got, back, n, &restored, threads[k], stop_when_asked, &s) == ZORBATON_CANCELLED);
        CHECK(restored == 0 && s.calls == 1 && back_to(before));
    }
    CHECK(zorbaton_pack_progress(ZORBATON_GZ2, input, 3, again, room, &got, 1, NULL, NULL) == ZORBATON_OK);
    free(input), free(packed), free(again), free(back);
}

/* The factorial at counts of threads that once overflowed, and above the cores. */
static void test_factorial_threads(void)
{
    static const unsigned counts[] = {(1u << 30) + 1, 2147483647u, 3u * (1u << 30) + 1, UINT_MAX, 64};
    size_t k;
    for (k = 0; k < sizeof counts / sizeof counts[0]; ++k) {
        buffer b = empty_buffer();
        CHECK(zorbaton_factorial(25, counts[k], append, &b, NULL, NULL) == ZORBATON_OK);
        CHECK(same(&b, (const unsigned char*)"15511210043330985984000000", 26));
        b.size = 0;
        CHECK(zorbaton_factorial(30000, counts[k], append, &b, NULL, NULL) == ZORBATON_OK && b.size == 121288);
        free(b.data);
    }
}

/* Fed in random pieces with flushes between them: the same bytes as the whole; after
   each flush packing has given every whole byte of the codes so far, and restoring
   every value up to the last 1 bit but the last. */
static void test_flush(void)
{
    static unsigned char input[600000];
    const size_t n = sizeof input;
    size_t at, bits = 0, k, got;
    unsigned char* packed = malloc(zorbaton_pack_bound(ZORBATON_GZ2, n));
    unsigned char* back = malloc(n);
    buffer b = empty_buffer();
    zorbaton_stream* s;
    make_ternary(input, n);
    CHECK(zorbaton_pack(ZORBATON_GZ2, input, n, packed, zorbaton_pack_bound(ZORBATON_GZ2, n), &got, 1) == ZORBATON_OK);

    s = zorbaton_pack_new(ZORBATON_GZ2, append, &b);
    CHECK(zorbaton_stream_threads(s, next_random() % 2 ? 0 : 1) == ZORBATON_OK);
    for (at = 0; at < n;) {
        size_t piece = next_random() % 3 == 0 ? next_random() % 9 : next_random() % 300000;
        if (piece > n - at) piece = n - at;
        CHECK(zorbaton_feed(s, input + at, piece) == ZORBATON_OK);
        for (k = at; k < at + piece; ++k) bits += input[k] == 1 ? 1 : 2;
        at += piece;
        CHECK(zorbaton_flush(s) == ZORBATON_OK);
        CHECK(same(&b, packed, bits / 8));
    }
    CHECK(zorbaton_finish(s) == ZORBATON_OK && same(&b, packed, got));
    CHECK(zorbaton_flush(s) == ZORBATON_MISUSE);
    zorbaton_free(s);

    b.size = 0;
    s = zorbaton_restore_new(ZORBATON_GZ2, append, &b);
    CHECK(zorbaton_stream_threads(s, next_random() % 2 ? 0 : 1) == ZORBATON_OK);
    for (at = 0; at < got;) {
        size_t piece = next_random() % 3 == 0 ? next_random() % 9 : next_random() % 100000, values = 0, zeros = 0, bit;
        if (piece > got - at) piece = got - at;
        CHECK(zorbaton_feed(s, packed + at, piece) == ZORBATON_OK);
        at += piece;
        CHECK(zorbaton_flush(s) == ZORBATON_OK);
        /* The values that the bits up to the last 1 settle. */
        for (bit = 0; bit < 8 * at; ++bit) {
            if ((packed[bit / 8] >> (bit % 8)) & 1) {
                values += zeros / 2 + 1;
                zeros = 0;
            } else {
                ++zeros;
            }
        }
        CHECK(b.size + 1 >= values && (b.size == 0 || memcmp(b.data, input, b.size) == 0));
    }
    CHECK(zorbaton_finish(s) == ZORBATON_OK && same(&b, input, n));
    zorbaton_free(s);

    /* A refusal answers a flush too; .gz3 settles nothing before its end. */
    b.size = 0;
    s = zorbaton_pack_new(ZORBATON_GZ2, append, &b);
    CHECK(zorbaton_feed(s, "\1\1\5", 3) == ZORBATON_NOT_TERNARY && zorbaton_flush(s) == ZORBATON_NOT_TERNARY);
    zorbaton_free(s);
    s = zorbaton_pack_new(ZORBATON_GZ3, append, &b);
    CHECK(zorbaton_feed(s, input, 100) == ZORBATON_OK && zorbaton_flush(s) == ZORBATON_OK && b.size == 0);
    zorbaton_free(s);
    CHECK(zorbaton_flush(NULL) == ZORBATON_MISUSE);
    free(b.data);
    free(packed);
    free(back);
}

typedef struct {
    buffer out;
    int most; /* the most threads seen while it wrote */
} counting;

static int append_counting(void* user, const void* data, size_t size)
{
    counting* c = (counting*)user;
    const int now = thread_count();
    if (now > c->most) c->most = now;
    return append(&c->out, data, size);
}

/* Small work starts no thread, whatever the count asked; large work on every core starts
   some, and none is left after finish, nor after the one-shot calls. */
static void test_thread_counts(void)
{
    static unsigned char ternary[46], big[(size_t)6 << 20], long_rank[300000];
    const int ready = settled(), before = thread_count();
    const unsigned asks[] = {0, 1, UINT_MAX};
    size_t k, got;
    unsigned char* packed = malloc(zorbaton_pack_bound(ZORBATON_GZ2, sizeof big));
    if (before < 0) {
        fprintf(stderr, "no /proc: the thread counts are not checked\n");
        free(packed);
        return;
    }
    CHECK(ready);
    make_ternary(ternary, sizeof ternary);
    make_ternary(big, sizeof big);
    for (k = 0; k < sizeof long_rank; ++k) long_rank[k] = (unsigned char)next_random();
    for (k = 0; k < sizeof asks / sizeof asks[0]; ++k) {
        int f;
        for (f = 2; f <= 4; ++f) {
            /* Packing 46 bytes, restoring the 211 of a rank or 300 000 of an over-long one. */
            counting c = {{NULL, 0, 0, -1}, 0};
            zorbaton_stream* s = f == 2 ? zorbaton_pack_new(ZORBATON_GZ2, append_counting, &c)
                                        : zorbaton_restore_new((zorbaton_format)f, append_counting, &c);
            CHECK(thread_count() == before);
            CHECK(zorbaton_stream_threads(s, asks[k]) == ZORBATON_OK);
            CHECK(zorbaton_feed(s, f == 2 ? ternary : long_rank, f == 2 ? sizeof ternary : f == 3 ? sizeof long_rank : 211) == ZORBATON_OK);
            CHECK(zorbaton_finish(s) == ZORBATON_OK);
            CHECK(c.most == before && thread_count() == before);
            zorbaton_free(s);
            free(c.out.data);
        }
    }
    {
        counting c = {{NULL, 0, 0, -1}, 0};
        zorbaton_stream* s = zorbaton_pack_new(ZORBATON_GZ2, append_counting, &c);
        CHECK(zorbaton_stream_threads(s, 0) == ZORBATON_OK);
        CHECK(zorbaton_feed(s, big, sizeof big) == ZORBATON_OK);
        CHECK(zorbaton_finish(s) == ZORBATON_OK);
        CHECK(c.most > before || cores() == 1);
        CHECK(back_to(before)); /* none after finish, before the free */
        zorbaton_free(s);
        free(c.out.data);
    }
    CHECK(zorbaton_pack(ZORBATON_GZ2, big, sizeof big, packed, zorbaton_pack_bound(ZORBATON_GZ2, sizeof big), &got, 0) == ZORBATON_OK);
    CHECK(back_to(before));
    free(packed);
}

typedef struct {
    zorbaton_format format;
    int ok;
} job;

/* Its own stream, packing and restoring many times. */
static void* round_trips(void* arg)
{
    job* j = (job*)arg;
    static const unsigned char ternary[] = {0, 1, 2, 2, 1, 0, 0, 1, 2, 1, 1, 0, 2, 2, 2, 0, 1};
    unsigned char perm[256];
    int i;
    j->ok = 1;
    for (i = 0; i < 256; ++i) perm[i] = (unsigned char)(255 - i);
    for (i = 0; i < 2000; ++i) {
        const unsigned char* in = j->format == ZORBATON_GZ2 ? ternary : perm;
        size_t n = j->format == ZORBATON_GZ2 ? sizeof ternary : 256;
        buffer packed = empty_buffer(), back = empty_buffer();
        zorbaton_stream* s = zorbaton_pack_new(j->format, append, &packed);
        j->ok &= zorbaton_feed(s, in, n) == ZORBATON_OK && zorbaton_finish(s) == ZORBATON_OK;
        zorbaton_free(s);
        s = zorbaton_restore_new(j->format, append, &back);
        j->ok &= zorbaton_feed(s, packed.data, packed.size) == ZORBATON_OK && zorbaton_finish(s) == ZORBATON_OK;
        zorbaton_free(s);
        j->ok &= same(&back, in, n);
        free(packed.data);
        free(back.data);
    }
    return NULL;
}

static void test_threads(void)
{
    pthread_t a, b;
    job ja = {ZORBATON_GZ2, 0}, jb = {ZORBATON_GZ4, 0};
    CHECK(pthread_create(&a, NULL, round_trips, &ja) == 0);
    CHECK(pthread_create(&b, NULL, round_trips, &jb) == 0);
    pthread_join(a, NULL);
    pthread_join(b, NULL);
    CHECK(ja.ok && jb.ok);
}

/* Eight calls at once, each on every core: their threads together stay within the cores,
   however they share them. The process's threads are counted from each call's callbacks
   while the calls run, and each call ends with the right bytes. */
typedef struct {
    const unsigned char* in;
    size_t n;
    const buffer* packed;
    int right;
} concurrent;

static int most_tasks = 0;
static pthread_mutex_t most_lock = PTHREAD_MUTEX_INITIALIZER;

static int note_tasks(void* user, double done)
{
    const int now = thread_count();
    (void)user;
    (void)done;
    pthread_mutex_lock(&most_lock);
    if (now > most_tasks) most_tasks = now;
    pthread_mutex_unlock(&most_lock);
    return 0;
}

static void* pack_on_every_core(void* arg)
{
    concurrent* c = (concurrent*)arg;
    unsigned char* out = malloc(zorbaton_pack_bound(ZORBATON_GZ2, c->n));
    size_t got = 0;
    c->right = zorbaton_pack_progress(ZORBATON_GZ2, c->in, c->n, out, zorbaton_pack_bound(ZORBATON_GZ2, c->n), &got, 0,
                                      note_tasks, NULL) == ZORBATON_OK &&
               same(c->packed, out, got);
    free(out);
    return NULL;
}

static void test_one_budget_for_every_call(void)
{
    enum { calls = 8 };
    const size_t n = (size_t)96 << 20;
    unsigned char* data = malloc(n);
    buffer packed = empty_buffer();
    pthread_t t[calls];
    concurrent c[calls];
    int k, before;
    size_t i;
    for (i = 0; i < n; ++i) data[i] = (unsigned char)(next_random() % 3);
    CHECK(run(1, ZORBATON_GZ2, data, n, &packed) == ZORBATON_OK);
    CHECK(settled());
    before = thread_count();
    most_tasks = 0;
    for (k = 0; k < calls; ++k) {
        c[k].in = data;
        c[k].n = n;
        c[k].packed = &packed;
        CHECK(pthread_create(&t[k], NULL, pack_on_every_core, &c[k]) == 0);
    }
    for (k = 0; k < calls; ++k) {
        pthread_join(t[k], NULL);
        CHECK(c[k].right);
    }
    /* The callers' own eight, and the library's within the cores. */
    CHECK(most_tasks <= before + calls + cores());
    free(packed.data);
    free(data);
}

/* A write callback that calls its own stream once, by the call's number, and keeps what
   that inner call returned. */
typedef struct {
    buffer out;
    zorbaton_stream* s;
    int call, made;
    zorbaton_status inner, again;
} reentering;

static int append_and_reenter(void* user, const void* data, size_t size)
{
    reentering* r = (reentering*)user;
    uint64_t counts[3];
    const unsigned char byte = 1;
    if (!r->made) {
        r->made = 1;
        switch (r->call) {
        case 0: r->inner = zorbaton_feed(r->s, &byte, 1); break;
        case 1: r->inner = zorbaton_flush(r->s); break;
        case 2: r->inner = zorbaton_finish(r->s); break;
        case 3: r->inner = zorbaton_counts(r->s, counts, 3); break;
        case 4: r->inner = zorbaton_stream_threads(r->s, 2); break;
        default: zorbaton_free(r->s); r->inner = ZORBATON_MISUSE; /* it must stay: the outer call runs on */
        }
        /* A refusal leaves the stream inside its call still: a second one is refused too. */
        r->again = zorbaton_feed(r->s, &byte, 1);
    }
    return append(&r->out, data, size);
}

/* A stream called from inside its own write callback, each call in turn, on a packer and a
   restorer: refused with MISUSE at once, and the outer calls give what they give alone. */
static void test_reentry(void)
{
    const size_t n = (size_t)3 << 20;
    unsigned char* data = malloc(n);
    buffer packed = empty_buffer();
    size_t i;
    int pack, call;
    for (i = 0; i < n; ++i) data[i] = (unsigned char)(next_random() % 3);
    CHECK(run(1, ZORBATON_GZ2, data, n, &packed) == ZORBATON_OK);
    for (pack = 1; pack >= 0; --pack)
        for (call = 0; call <= 5; ++call) {
            reentering r;
            const unsigned char* in = pack ? data : packed.data;
            const size_t size = pack ? n : packed.size;
            memset(&r, 0, sizeof r);
            r.out = empty_buffer();
            r.call = call;
            r.s = pack ? zorbaton_pack_new(ZORBATON_GZ2, append_and_reenter, &r)
                       : zorbaton_restore_new(ZORBATON_GZ2, append_and_reenter, &r);
            CHECK(r.s != NULL);
            CHECK(zorbaton_feed(r.s, in, size / 2) == ZORBATON_OK);
            CHECK(zorbaton_flush(r.s) == ZORBATON_OK);
            CHECK(zorbaton_feed(r.s, in + size / 2, size - size / 2) == ZORBATON_OK);
            CHECK(zorbaton_finish(r.s) == ZORBATON_OK);
            CHECK(r.made && r.inner == ZORBATON_MISUSE && r.again == ZORBATON_MISUSE);
            CHECK(pack ? same(&r.out, packed.data, packed.size) : same(&r.out, data, n));
            zorbaton_free(r.s);
            free(r.out.data);
        }
    free(packed.data);
    free(data);
}

static int count_only(void* user, const void* data, size_t size)
{
    (void)data;
    *(size_t*)user += size;
    return 0;
}

/* A stream that ran out of memory stays out of it: every later call says so, and a new
   stream works once there is memory again. Run in a fresh process of its own (the test
   starts itself again), whose address space is held just above what it uses: one that
   ran the other tests keeps room reserved that a limit would not see. */
static int out_of_memory(void)
{
    const size_t n = (size_t)4 << 20;
    unsigned char* packed = malloc(n);
    size_t given = 0;
    zorbaton_stream* s = zorbaton_restore_new(ZORBATON_GZ2, count_only, &given); /* it asks for no memory */
    buffer b = empty_buffer();
    struct rlimit usual, tight;
    unsigned long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (packed == NULL || s == NULL || statm == NULL || fscanf(statm, "%lu", &pages) != 1) return 3;
    fclose(statm);
    memset(packed, 0xFF, n); /* eight values a byte: 32 MiB restored */
    getrlimit(RLIMIT_AS, &usual);
    tight = usual;
    tight.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + ((rlim_t)2 << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0) return 3;
    if (zorbaton_feed(s, packed, n) != ZORBATON_NO_MEMORY) return 4;
    if (zorbaton_feed(s, packed, 1) != ZORBATON_NO_MEMORY || zorbaton_flush(s) != ZORBATON_NO_MEMORY ||
        zorbaton_finish(s) != ZORBATON_NO_MEMORY)
        return 5;
    zorbaton_free(s);
    setrlimit(RLIMIT_AS, &usual);
    return run(0, ZORBATON_GZ2, (const unsigned char*)"\x66", 1, &b) == ZORBATON_OK && same(&b, (const unsigned char*)"\0\1\2\1", 4)
               ? 0
               : 6;
}

/* Not under the sanitizers, which need far more address space than such a limit leaves. */
static void test_out_of_memory(void)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    int status = 0;
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "api_test", "out-of-memory", (char*)NULL);
        _exit(3);
    }
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fprintf(stderr, "out of memory: status %d\n", status);
    CHECK(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3)); /* 3: no limit here */
#endif
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "out-of-memory") == 0) return out_of_memory();
    CHECK(strcmp(zorbaton_version(), ZORBATON_EXPECTED_VERSION) == 0);
    test_known_bytes();
    test_round_trips();
    test_every_core();
    test_statuses();
    test_misuse();
    test_counts();
    test_factorial();
    test_threads();
    test_one_shot();
    test_bounds_against_the_worst();
    test_names_and_versions();
    test_one_shot_on_every_core();
    test_failure_at_the_end();
    test_cancel();
    test_one_shot_progress();
    test_factorial_threads();
    test_flush();
    test_thread_counts();
    test_reentry();
    test_one_budget_for_every_call();
    test_out_of_memory();
    if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
