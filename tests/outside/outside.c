/* Packs and restores one small input of each format with the installed library, and
 * compares the packed bytes with what the zorbaton program writes for them. */
#include <stdio.h>
#include <string.h>
#include <zorbaton.h>

/* Collects a stream's output. size counts the bytes already written and is where the next piece
   goes, so a buffer must start at size 0. The largest input here is 512 bytes, half of what data
   holds. */
typedef struct {
    unsigned char data[1024];
    size_t size;
} buffer;

static int append(void* user, const void* data, size_t size)
{
    buffer* b = (buffer*)user;
    /* A piece that would not fit is refused whole, before anything is copied, and the nonzero
       result reports the failure. */
    if (b->size + size > sizeof b->data) return 1;
    memcpy(b->data + b->size, data, size);
    b->size += size;
    return 0;
}

static int through(int pack, zorbaton_format f, const unsigned char* in, size_t n, buffer* out)
{
    /* Feeding and finishing run only on a stream that was made, and finishing only after a
       successful feed. The free is reached on every path, also with a NULL stream. */
    zorbaton_stream* s = pack ? zorbaton_pack_new(f, append, out) : zorbaton_restore_new(f, append, out);
    int ok = s != NULL && zorbaton_feed(s, in, n) == ZORBATON_OK && zorbaton_finish(s) == ZORBATON_OK;
    zorbaton_free(s);
    return ok;
}

int main(void)
{
    static const unsigned char ternary[] = {0, 1, 2, 1};
    unsigned char block[512], perm[256];
    static const unsigned char gz3[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05};
    const unsigned char* inputs[3] = {ternary, block, perm};
    const size_t sizes[3] = {sizeof ternary, sizeof block, sizeof perm};
    int i, f;
    for (i = 0; i < 256; ++i) {
        /* A word is two bytes with the low one first, so 5 is stored as 05 00. */
        block[2 * i] = 5; /* all 256 words 5 */
        block[2 * i + 1] = 0;
        perm[i] = (unsigned char)i;
    }
    for (f = 2; f <= 4; ++f) {
        /* Made anew for each format, since append adds after what is already there. */
        buffer packed = {{0}, 0}, back = {{0}, 0};
        /* The order matters: packed is read only once packing succeeded, and the sizes are
           compared before memcmp relies on them. */
        if (!through(1, (zorbaton_format)f, inputs[f - 2], sizes[f - 2], &packed) ||
            !through(0, (zorbaton_format)f, packed.data, packed.size, &back) || back.size != sizes[f - 2] ||
            memcmp(back.data, inputs[f - 2], back.size) != 0) {
            fprintf(stderr, "outside: .gz%d does not round-trip\n", f);
            return 1;
        }
        /* A round trip alone would also pass if packing and restoring had changed together, so the
           packed bytes are compared with fixed ones. */
        if ((f == 2 && (packed.size != 1 || packed.data[0] != 0x66)) ||
            (f == 3 && (packed.size != sizeof gz3 || memcmp(packed.data, gz3, sizeof gz3) != 0)) ||
            (f == 4 && packed.size != 1)) { /* the identity is rank 0: one zero digit */
            fprintf(stderr, "outside: .gz%d packs to other bytes\n", f);
            return 1;
        }
    }
    /* What it was built against is what it runs on. */
    if (zorbaton_version_number() != ZORBATON_VERSION_NUMBER || strcmp(zorbaton_version(), ZORBATON_VERSION_STRING) != 0) {
        fprintf(stderr, "outside: built against %s, runs on %s\n", ZORBATON_VERSION_STRING, zorbaton_version());
        return 1;
    }
    printf("zorbaton %s\n", zorbaton_version());
    return 0;
}
