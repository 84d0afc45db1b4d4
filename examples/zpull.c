/* zpull: packs or restores standard input to standard output with libzorbaton's pulled
 * streams, as a program with buffers of its own and no callback would: it reads into one
 * buffer, pulls the output into another of a fixed size, and writes that.
 *
 *   zpull pack|restore 2|3|4 < in > out
 *
 * The exit status is 0 on success, 1 when the library refuses the input (its text goes to
 * standard error), 2 for a wrong command line. A damaged .gz2 is restored as far as it
 * goes, and the status is 1.
 *
 * Build: cc zpull.c $(pkg-config --cflags --libs zorbaton) -o zpull
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zorbaton.h>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "pack") != 0 && strcmp(argv[1], "restore") != 0) ||
        (strcmp(argv[2], "2") != 0 && strcmp(argv[2], "3") != 0 && strcmp(argv[2], "4") != 0)) {
        fprintf(stderr, "usage: zpull pack|restore 2|3|4 < in > out\n");
        return 2;
    }
    const zorbaton_format format = (zorbaton_format)atoi(argv[2]);
    /* No write callback: the output is pulled. */
    zorbaton_stream* s = strcmp(argv[1], "pack") == 0 ? zorbaton_pack_new(format, NULL, NULL)
                                                       : zorbaton_restore_new(format, NULL, NULL);
    if (s == NULL) {
        fprintf(stderr, "zpull: %s\n", zorbaton_message(ZORBATON_NO_MEMORY));
        return 1;
    }

    static unsigned char input[1 << 16], output[1 << 16];
    zorbaton_status status = ZORBATON_OK;
    int at_end = 0;
    size_t held = 0;
    do {
        zorbaton_in in = {input, 0, 0};
        if (!at_end) {
            in.size = fread(input, 1, sizeof input, stdin);
            at_end = in.size < sizeof input;
            if (ferror(stdin)) {
                fprintf(stderr, "zpull: cannot read standard input\n");
                zorbaton_free(s);
                return 1;
            }
        }
        /* Until the stream has taken all of this input and given all it holds. */
        do {
            zorbaton_out out = {output, sizeof output, 0};
            status = zorbaton_pull(s, &in, &out, at_end, &held);
            if (fwrite(output, 1, out.pos, stdout) != out.pos) status = ZORBATON_WRITE_FAILED;
        } while ((status == ZORBATON_OK || status == ZORBATON_DAMAGED) && (in.pos < in.size || held > 0));
        /* Stop at the first refusal: the rest of the input cannot change it. */
    } while (status == ZORBATON_OK && !at_end);
    zorbaton_free(s);
    if (fflush(stdout) != 0 && status == ZORBATON_OK) status = ZORBATON_WRITE_FAILED;

    if (status != ZORBATON_OK) {
        fprintf(stderr, "zpull: %s\n", zorbaton_message(status));
        return 1;
    }
    return 0;
}
