/* zbuffer: packs or restores a whole file in memory with one call to libzorbaton, into a
 * buffer that the bound sizes, and writes the result to standard output.
 *
 *   zbuffer pack|restore 2|3|4 FILE > out
 *
 * The exit status is 0 on success, 1 when the library refuses the input (its status's
 * name goes to standard error), 2 for a wrong command line. A damaged .gz2 is restored
 * as far as it goes, and the status is 1.
 *
 * Build: cc zbuffer.c $(pkg-config --cflags --libs zorbaton) -o zbuffer
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zorbaton.h>

/* The whole file, or NULL. */
static unsigned char* read_whole(const char* path, size_t* size)
{
    FILE* f = fopen(path, "rb");
    unsigned char* data = NULL;
    size_t have = 0, room = 0;
    int failed = f == NULL;
    while (!failed) {
        if (have == room) {
            unsigned char* more = realloc(data, room * 2 + 65536);
            if (more == NULL) {
                failed = 1;
                break;
            }
            data = more;
            room = room * 2 + 65536;
        }
        have += fread(data + have, 1, room - have, f);
        if (have < room) {
            failed = ferror(f);
            break;
        }
    }
    if (f != NULL) fclose(f);
    if (failed) {
        free(data);
        return NULL;
    }
    *size = have;
    return data;
}

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "pack") != 0 && strcmp(argv[1], "restore") != 0) ||
        (strcmp(argv[2], "2") != 0 && strcmp(argv[2], "3") != 0 && strcmp(argv[2], "4") != 0)) {
        fprintf(stderr, "usage: zbuffer pack|restore 2|3|4 FILE > out\n");
        return 2;
    }
    const int packing = strcmp(argv[1], "pack") == 0;
    const zorbaton_format format = (zorbaton_format)atoi(argv[2]);
    size_t size = 0, written = 0;
    unsigned char* in = read_whole(argv[3], &size);
    if (in == NULL) {
        perror(argv[3]);
        return 1;
    }
    /* The bound always has room: ZORBATON_DST_TOO_SMALL cannot come. */
    const size_t room = packing ? zorbaton_pack_bound(format, size) : zorbaton_restore_bound(format, size);
    unsigned char* out = malloc(room ? room : 1);
    zorbaton_status status = ZORBATON_NO_MEMORY;
    if (out != NULL)
        status = packing ? zorbaton_pack(format, in, size, out, room, &written, 0)
                         : zorbaton_restore(format, in, size, out, room, &written, 0);
    /* What a damaged .gz2 gave stands, and is written too. */
    if ((written > 0 && fwrite(out, 1, written, stdout) != written) || fflush(stdout) != 0) status = ZORBATON_WRITE_FAILED;
    free(in);
    free(out);
    if (status != ZORBATON_OK) {
        fprintf(stderr, "zbuffer: %s\n", zorbaton_status_name(status));
        return 1;
    }
    return 0;
}
