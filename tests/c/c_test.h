/* What the C tests share: a check that counts its failures and goes on, and the threads of
 * the process as /proc shows them. Each test is one C file, which includes this once. */
#ifndef ZORBATON_C_TEST_H
#define ZORBATON_C_TEST_H

#include <dirent.h>
#include <stdio.h>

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

#endif
