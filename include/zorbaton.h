/*
 * zorbaton.h: the .gz2, .gz3 and .gz4 formats and the factorial, as a library.
 *
 * Introduction
 *
 * Three small formats, each for files of one shape:
 *   .gz2  any number of bytes, every one 0, 1 or 2 (ternary data: genotype dosages, for
 *         one); each byte becomes a code of one or two bits, and a terminator bit ends it.
 *   .gz3  a block of 256 little-endian 16-bit words whose smallest word is below 12.
 *   .gz4  the 256 byte values, each once, in any order: stored as the permutation's rank.
 * None has a header, a length field or a checksum; docs/api.md and the README give them
 * byte by byte. The library writes exactly the bytes that the zorbaton program writes.
 *
 * A stream packs or restores one file. Feed it the input in pieces of any size (the
 * output does not depend on how the input is cut), then finish it. What it makes goes to
 * a write callback as it comes, in pieces of its own choosing. A refusal (the input has
 * not the shape its format serves) comes back as the status of zorbaton_feed or
 * zorbaton_finish, as soon as it is known; from then on the stream only gives that status
 * again. After a refusal, whatever the callback was given is the caller's to throw away,
 * with one exception: a damaged .gz2 (ZORBATON_DAMAGED from restoring .gz2) restores all
 * it can, and that output stands.
 *
 * Memory stays bounded whatever the length of the input; over-long .gz3 and .gz4 files
 * (packing never writes them) restore in one pass.
 *
 * Threads: every stream stands alone. Threads may each use their own stream at the same
 * time; one stream must not be used by two threads at once. The library keeps no state
 * of its own between calls, prints nothing, ends nothing, installs no signal handler and
 * leaves GNU MP's memory functions as the program set them.
 *
 * Build with: cc prog.c $(pkg-config --cflags --libs zorbaton), or in CMake
 * find_package(zorbaton) and target_link_libraries(prog PRIVATE zorbaton::zorbaton).
 */
#ifndef ZORBATON_H
#define ZORBATON_H

#include <stddef.h>
#include <stdint.h>

#if defined(ZORBATON_BUILDING)
#define ZORBATON_API __attribute__((visibility("default")))
#else
#define ZORBATON_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum zorbaton_format { ZORBATON_GZ2 = 2, ZORBATON_GZ3 = 3, ZORBATON_GZ4 = 4 } zorbaton_format;

typedef enum zorbaton_status {
    ZORBATON_OK = 0,
    ZORBATON_NOT_TERNARY,       /* "0-2": packing .gz2, a byte above 2 */
    ZORBATON_DAMAGED,           /* "архив поврежден": no file that packing writes */
    ZORBATON_NOT_A_BLOCK,       /* "нужен блок из 256 слов": packing .gz3, not 511 or 512 bytes */
    ZORBATON_BLOCK_MINIMUM,     /* "минимум блока больше 11": packing .gz3 */
    ZORBATON_NOT_A_PERMUTATION, /* "нужна перестановка 0..255": packing .gz4 */
    ZORBATON_OUT_OF_RANGE,      /* "n вне диапазона": the factorial */
    ZORBATON_WRITE_FAILED,      /* the write callback returned non-zero */
    ZORBATON_NO_MEMORY,
    ZORBATON_MISUSE             /* a NULL argument, an unknown format, a call after finish */
} zorbaton_status;

/* The version of the library, as "0.1.0": the one that `zorbaton --version` prints. */
ZORBATON_API const char* zorbaton_version(void);

/* The text that the zorbaton window shows for a status, in UTF-8; "ok" for ZORBATON_OK.
   Never NULL: an unknown value gives the text of ZORBATON_MISUSE. */
ZORBATON_API const char* zorbaton_message(zorbaton_status status);

/* Output goes to a callback: it returns 0 to go on, anything else to stop the stream with
   ZORBATON_WRITE_FAILED. data is valid only during the call. */
typedef int (*zorbaton_write_fn)(void* user, const void* data, size_t size);

/* How far the work has come, 0 to 1, never going back. */
typedef void (*zorbaton_progress_fn)(void* user, double done);

/* A stream that packs or restores one file. Opaque. */
typedef struct zorbaton_stream zorbaton_stream;

/* A new stream that packs into format, or restores from it; its output goes to write, with
   user as the callback's first argument. NULL for an unknown format or a NULL write, and
   when memory runs out. */
ZORBATON_API zorbaton_stream* zorbaton_pack_new(zorbaton_format format, zorbaton_write_fn write, void* user);
ZORBATON_API zorbaton_stream* zorbaton_restore_new(zorbaton_format format, zorbaton_write_fn write, void* user);

/* How many threads the stream works on: 0, as a new stream does, is every core the process
   may run on, and 1 is the calling thread alone. The output is the same byte for byte at
   any number, and so is every status and where it comes. .gz2 packs and restores in
   pieces side by side; an over-long .gz3 or .gz4 is reduced side by side; packing .gz3
   and .gz4 and restoring the first block take one thread in any case. Before the first
   feed only: ZORBATON_MISUSE after it, and for a NULL stream. */
ZORBATON_API zorbaton_status zorbaton_stream_threads(zorbaton_stream* s, unsigned threads);

/* Gives the stream the next size bytes of its input; size 0 is fine, and data may then be
   NULL. Returns ZORBATON_OK, or a refusal as soon as the input shows one; a stream that has
   refused goes on counting what it is fed (see zorbaton_counts) and returns that status
   again. ZORBATON_MISUSE for a NULL stream, NULL data with a size, or a finished stream. */
ZORBATON_API zorbaton_status zorbaton_feed(zorbaton_stream* s, const void* data, size_t size);

/* The input is complete: the rest of the output goes to the callback. Returns ZORBATON_OK,
   the refusal, or ZORBATON_DAMAGED from restoring a damaged .gz2, whose output stands.
   Once only: a second call, and every feed after it, is ZORBATON_MISUSE. */
ZORBATON_API zorbaton_status zorbaton_finish(zorbaton_stream* s);

/* How often each value has come so far: what the zorbaton window plots, sorted. Bytes
   (n = 256) when packing .gz2 or .gz4, counted from everything fed, also after a refusal;
   words (n = 65536) when packing .gz3 (a last odd byte counts as a word once finished) or
   restoring it (the restored words, known once finished). counts must hold n values.
   ZORBATON_MISUSE for a NULL argument, another n, or a stream that plots nothing
   (restoring .gz2 or .gz4). */
ZORBATON_API zorbaton_status zorbaton_counts(const zorbaton_stream* s, uint64_t* counts, size_t n);

/* Frees the stream, finished or not. NULL is fine. */
ZORBATON_API void zorbaton_free(zorbaton_stream* s);

/* Exactly the decimal digits of n!, most significant first, with no line end, to write:
   "1" for every n below 1. threads 0 means every core the process may run on, 1 one
   thread. progress, when not NULL, is called from the calling thread a few times a second
   while the work goes on, and with 1 at its end. ZORBATON_OUT_OF_RANGE for n above 8388608
   or below -2147483648; ZORBATON_MISUSE for a NULL write. */
ZORBATON_API zorbaton_status zorbaton_factorial(long long n, unsigned threads, zorbaton_write_fn write, void* user,
                                                zorbaton_progress_fn progress, void* progress_user);

/* The largest n that zorbaton_factorial takes. */
#define ZORBATON_FACTORIAL_MAX 8388608

#ifdef __cplusplus
}
#endif

#endif /* ZORBATON_H */
