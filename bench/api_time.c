/* usage: api_time FILE
 * Packs FILE's bytes into .gz2 in memory through the C API, then restores them, and prints
 * the seconds of each (the best of five) and the packed size: the library's own speed,
 * which bench/api-speed sets beside Python's. The output goes into
 * fresh memory each time, as in Python. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zorbaton.h>

typedef struct {
    unsigned char* data;
    size_t size, room;
} buffer;

/* Into memory that grows as it is needed, as a program that keeps the output would. */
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

static double once(int pack, const unsigned char* in, size_t n, buffer* out)
{
    double start = now();
    zorbaton_stream* s = pack ? zorbaton_pack_new(ZORBATON_GZ2, append, out) : zorbaton_restore_new(ZORBATON_GZ2, append, out);
    free(out->data); /* every run from fresh memory */
    out->data = NULL;
    out->size = out->room = 0;
    if (zorbaton_feed(s, in, n) != ZORBATON_OK || zorbaton_finish(s) != ZORBATON_OK) {
        fprintf(stderr, "api_time: the library refused the input\n");
        exit(1);
    }
    zorbaton_free(s);
    return now() - start;
}

int main(int argc, char** argv)
{
    FILE* f;
    long n;
    unsigned char* in;
    buffer packed = {NULL, 0, 0}, back = {NULL, 0, 0};
    double pack = 1e9, restore = 1e9;
    int i;
    if (argc != 2 || (f = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: api_time FILE\n");
        return 2;
    }
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    rewind(f);
    in = malloc((size_t)n + 1);
    if (fread(in, 1, (size_t)n, f) != (size_t)n) return 1;
    fclose(f);
    for (i = 0; i < 5; ++i) {
        double p = once(1, in, (size_t)n, &packed);
        double r = once(0, packed.data, packed.size, &back);
        if (p < pack) pack = p;
        if (r < restore) restore = r;
    }
    if (back.size != (size_t)n || memcmp(back.data, in, (size_t)n) != 0) return 1;
    printf("%.4f %.4f %zu\n", pack, restore, packed.size);
    return 0;
}
