/* The C API as a C program sees it: round trips in random pieces, every status and its
 * text, the counts, misuse, and two streams on two threads at once. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zorbaton.h>

static int failures = 0;

#define CHECK(cond)                                                       \
    do {                                                                  \
        if (!(cond)) {                                                    \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                   \
        }                                                                 \
    } while (0)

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

static unsigned long long seed = 88172645463325252ull;
static unsigned next_random(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return (unsigned)(seed >> 16);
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

static void make_block(unsigned char* block)
{
    int i;
    for (i = 0; i < 256; ++i) {
        unsigned w = next_random() % 4 == 0 ? next_random() % 65536 : 11 + next_random() % 300;
        if (i == 17) w = next_random() % 12;
        block[2 * i] = (unsigned char)(w & 0xFF);
        block[2 * i + 1] = (unsigned char)(w >> 8);
    }
}

static void make_permutation(unsigned char* p)
{
    int i;
    for (i = 0; i < 256; ++i) p[i] = (unsigned char)i;
    for (i = 255; i > 0; --i) {
        int j = (int)(next_random() % (unsigned)(i + 1));
        unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

static void test_round_trips(void)
{
    static unsigned char input[300000];
    int round;
    for (round = 0; round < 40; ++round) {
        const zorbaton_format f = (zorbaton_format)(2 + round % 3);
        size_t n, k;
        buffer whole = empty_buffer(), pieces = empty_buffer(), back = empty_buffer();
        if (f == ZORBATON_GZ2) {
            n = round < 3 ? (size_t)round : next_random() % sizeof input;
            for (k = 0; k < n; ++k) input[k] = (unsigned char)(next_random() % 3);
        } else if (f == ZORBATON_GZ3) {
            n = 512;
            make_block(input);
        } else {
            n = 256;
            make_permutation(input);
        }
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
    unsigned seed = 11;
    for (i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = (unsigned char)((seed >> 16) % 3);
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
        CHECK(zorbaton_finish(s) == ZORBATON_NOT_A_BLOCK);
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
        };
        size_t k;
        for (k = 0; k < sizeof texts / sizeof texts[0]; ++k) CHECK(strcmp(zorbaton_message(texts[k].status), texts[k].text) == 0);
        CHECK(strlen(zorbaton_message(ZORBATON_NO_MEMORY)) > 0);
        CHECK(strlen(zorbaton_message(ZORBATON_MISUSE)) > 0);
        CHECK(strcmp(zorbaton_message((zorbaton_status)99), zorbaton_message(ZORBATON_MISUSE)) == 0);
    }
}

static void test_misuse(void)
{
    buffer b = empty_buffer();
    uint64_t counts[256];
    zorbaton_stream* s;
    CHECK(zorbaton_pack_new((zorbaton_format)5, append, &b) == NULL);
    CHECK(zorbaton_restore_new(ZORBATON_GZ2, NULL, &b) == NULL);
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
    CHECK(zorbaton_factorial(ZORBATON_FACTORIAL_MAX + 1LL, 0, append, &b, NULL, NULL) == ZORBATON_OUT_OF_RANGE);
    CHECK(zorbaton_factorial(-2147483649LL, 0, append, &b, NULL, NULL) == ZORBATON_OUT_OF_RANGE);
    free(b.data);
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

int main(void)
{
    CHECK(strcmp(zorbaton_version(), ZORBATON_EXPECTED_VERSION) == 0);
    test_known_bytes();
    test_round_trips();
    test_every_core();
    test_statuses();
    test_misuse();
    test_counts();
    test_factorial();
    test_threads();
    if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
