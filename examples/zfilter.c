/* zfilter: packs or restores standard input to standard output with libzorbaton.
 *
 *   zfilter pack|restore 2|3|4 < in > out
 *
 * The exit status is 0 on success, 1 when the library refuses the input (its text goes to
 * standard error), 2 for a wrong command line. A damaged .gz2 is restored as far as it
 * goes, and the status is 1.
 *
 * Build: cc zfilter.c $(pkg-config --cflags --libs zorbaton) -o zfilter
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zorbaton.h>

/* Called with each piece of output: 0 to go on. */
static int to_file(void* user, const void* data, size_t size)
{
    return fwrite(data, 1, size, (FILE*)user) == size ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "pack") != 0 && strcmp(argv[1], "restore") != 0) ||
        (strcmp(argv[2], "2") != 0 && strcmp(argv[2], "3") != 0 && strcmp(argv[2], "4") != 0)) {
        fprintf(stderr, "usage: zfilter pack|restore 2|3|4 < in > out\n");
        return 2;
    }
    const zorbaton_format format = (zorbaton_format)atoi(argv[2]);
    zorbaton_stream* s = strcmp(argv[1], "pack") == 0 ? zorbaton_pack_new(format, to_file, stdout)
                                                       : zorbaton_restore_new(format, to_file, stdout);
    if (s == NULL) {
        fprintf(stderr, "zfilter: %s\n", zorbaton_message(ZORBATON_NO_MEMORY));
        return 1;
    }

    static unsigned char buffer[1 << 16];
    zorbaton_status status = ZORBATON_OK;
    size_t n;
    /* Stop feeding at the first refusal: the rest of the input cannot change it. */
    while (status == ZORBATON_OK && (n = fread(buffer, 1, sizeof buffer, stdin)) > 0)
        status = zorbaton_feed(s, buffer, n);
    if (status == ZORBATON_OK && ferror(stdin)) {
        fprintf(stderr, "zfilter: cannot read standard input\n");
        zorbaton_free(s);
        return 1;
    }
    if (status == ZORBATON_OK) status = zorbaton_finish(s);
    zorbaton_free(s);
    if (fflush(stdout) != 0 && status == ZORBATON_OK) status = ZORBATON_WRITE_FAILED;

    if (status != ZORBATON_OK) {
        fprintf(stderr, "zfilter: %s\n", zorbaton_message(status));
        return 1;
    }
    return 0;
}
