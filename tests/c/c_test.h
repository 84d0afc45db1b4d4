/* What the C tests share: a check that counts its failures and goes on, the threads of
 * the process as /proc shows them, and inputs of each format's shape. Each test is one C
 * file, which includes this once. */
#ifndef ZORBATON_C_TEST_H
#define ZORBATON_C_TEST_H

#include <dirent.h>
#include <stdio.h>
#include <string.h>

static int failures __attribute__((unused)) = 0;

#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

/* The threads of this process, as /proc shows them; -1 where there is no /proc. */
__attribute__((unused)) static int thread_count(void)
{
    DIR* d = opendir("/proc/self/task");
    struct dirent* e;
    int n = 0;
    if (d == NULL) return -1;
    while ((e = readdir(d)) != NULL)
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

/* The threads of the library's own, by the name it gives them; -1 where there is no /proc. */
__attribute__((unused)) static int library_thread_count(void)
{
    DIR* d = opendir("/proc/self/task");
    struct dirent* e;
    int n = 0;
    if (d == NULL) return -1;
    while ((e = readdir(d)) != NULL) {
        char path[300], name[32] = "";
        FILE* f;
        if (e->d_name[0] == '.') continue;
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", e->d_name);
        if ((f = fopen(path, "r")) == NULL) continue; /* gone meanwhile */
        if (fgets(name, sizeof name, f) != NULL && strcmp(name, "zorbaton\n") == 0) ++n;
        fclose(f);
    }
    closedir(d);
    return n;
}

/* Random numbers of a fixed seed: every run makes the same inputs. */
static unsigned long long seed __attribute__((unused)) = 88172645463325252ull;
__attribute__((unused)) static unsigned next_random(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return (unsigned)(seed >> 16);
}

/* Inputs of each format's shape: bytes 0, 1 and 2; a block of 256 words whose word 17 is
   the smallest, below 12; the 256 byte values in a random order. */
__attribute__((unused)) static void make_ternary(unsigned char* p, size_t n)
{
    size_t i;
    for (i = 0; i < n; ++i) p[i] = (unsigned char)(next_random() % 3);
}

__attribute__((unused)) static void make_block(unsigned char* block)
{
    int i;
    for (i = 0; i < 256; ++i) {
        unsigned w = next_random() % 4 == 0 ? next_random() % 65536 : 11 + next_random() % 300;
        if (i == 17) w = next_random() % 12;
        block[2 * i] = (unsigned char)(w & 0xFF);
        block[2 * i + 1] = (unsigned char)(w >> 8);
    }
}

__attribute__((unused)) static void make_permutation(unsigned char* p)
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

/* An input of format's shape at p: ternary bytes of the size given, a block, or a
   permutation; its size. */
__attribute__((unused)) static size_t make_input(int format, unsigned char* p, size_t ternary_size)
{
    if (format == 3) {
        make_block(p);
        return 512;
    }
    if (format == 4) {
        make_permutation(p);
        return 256;
    }
    make_ternary(p, ternary_size);
    return ternary_size;
}

#endif
