/*
 * zorbaton.h: the .gz2, .gz3 and .gz4 formats and the factorial, as a library.
 *
 * Introduction
 *
 * Three small formats, each for files of one shape:
 *   .gz2  any number of bytes, every one 0, 1 or 2 (ternary data: genotype dosages, for
 *         one); 1 becomes the code 1, 0 becomes 01 and 2 becomes 00, and a terminator bit
 *         ends the stream. A file costs 2 - p(1) bits a value, p(1) being the share of 1s:
 *         data that is mostly 1 packs best, data that is mostly 0 or 2 packs worst (2 bits).
 *   .gz3  a block of 256 little-endian 16-bit words whose smallest word is below 12.
 *   .gz4  the 256 byte values, each once, in any order: stored as the permutation's rank.
 * None carries a header, a length or a checksum, so damage is mostly not detected: what
 * is restored from a damaged file is mostly other data, with no status to say so. A
 * caller that stores these files should keep the length and a checksum beside them.
 * zorbaton(5) gives the formats byte by byte. The library writes exactly the bytes that
 * the zorbaton program writes.
 *
 * Two ways in. zorbaton_pack and zorbaton_restore take a whole input in memory and
 * write into the caller's buffer, which zorbaton_pack_bound and zorbaton_restore_bound
 * size. A stream packs or restores one file of any length: feed it the input in pieces
 * of any size (the output does not depend on how the input is cut), then finish it. What
 * it makes goes to a write callback as it comes. A refusal (the input has not the shape
 * its format serves) comes back as the status of zorbaton_feed or zorbaton_finish, as
 * soon as it is known; from then on the stream only gives that status again. After a
 * refusal, whatever the callback was given is the caller's to throw away, with one
 * exception: a damaged .gz2 (ZORBATON_DAMAGED from restoring .gz2) restores all it can,
 * and that output stands.
 *
 * The write callback:
 *   - runs on the thread that called zorbaton_feed, zorbaton_flush or zorbaton_finish
 *     (zorbaton_factorial: its caller), never on one of the library's;
 *   - is given pieces of 1 to 8 MiB as the output comes: 1 byte at the least, and never
 *     more than 8 MiB at once; a refusal or the end may give a last, shorter piece;
 *   - is never called again once it has returned non-zero;
 *   - may call another stream, not the one it writes for: a call on that one from inside
 *     its callback returns ZORBATON_MISUSE at once and changes nothing (zorbaton_free does
 *     nothing then), and the call that runs goes on as if it had not been made;
 *   - must not throw: a C++ exception that reaches the library ends the program
 *     (std::terminate).
 *
 * Memory stays bounded whatever the length of the input; over-long .gz3 and .gz4 files
 * (packing never writes them) restore in one pass.
 *
 * Threads: a stream works on the thread that calls it, as zstd's and liblzma's do, unless
 * zorbaton_stream_threads asks for more. It starts threads only for work that more than
 * one piece holds, keeps them while it works, and holds none after zorbaton_finish. The
 * library's threads, of all its calls together, never outnumber the cores the process
 * may run on, and a caller's thread that works beside them (leading a stream's or a
 * factorial's threads) takes one of those cores: calls made at once share them, and a
 * call that finds none free works on its caller's thread alone, with the same bytes. A
 * thread counts until it is gone. The library's threads are named "zorbaton". Every
 * stream stands alone: threads may each
 * use their own stream at the same time; one stream must not be used by two threads at
 * once. What the library keeps between calls, for the whole process: that count of its
 * running threads; the threads a cancelled factorial left to end on their own, which it
 * waits for as it is unloaded or the program ends; the transforms' tables of the
 * shorter lengths (about 1.5 MiB, made at their first use and kept, under a lock); and
 * the processor's kernels, chosen at the first call. None of it changes what a call
 * gives. It prints nothing, ends nothing, installs no signal handler and leaves GNU MP's
 * memory functions as the program set them.
 *
 * fork: a stream whose threads have started (one that was fed with more threads than one
 * and is not finished) must not be fed or finished in the child; the child may free it,
 * which never waits on a thread that the fork left behind. A stream on one thread, and
 * every stream made in the child, works there as anywhere.
 *
 * Versions: the statuses' numbers and the functions below are the ABI of libzorbaton.so.1;
 * new statuses only ever go at the end, and a change that breaks a program built against
 * an earlier library changes the SONAME.
 *
 * Build with: cc prog.c $(pkg-config --cflags --libs zorbaton), or in CMake
 * find_package(zorbaton) and target_link_libraries(prog PRIVATE zorbaton::zorbaton); the
 * static library: cc prog.c $(pkg-config --cflags --libs zorbaton-static), or
 * zorbaton::zorbaton_static.
 */
#ifndef ZORBATON_H
#define ZORBATON_H

#include <stddef.h>
#include <stdint.h>

#include "zorbaton_version.h" /* ZORBATON_VERSION_MAJOR, _MINOR, _PATCH and _STRING */

#if defined(ZORBATON_BUILDING)
#define ZORBATON_API __attribute__((visibility("default")))
#else
#define ZORBATON_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The header's version as one number, major * 10000 + minor * 100 + patch: 500 for 0.5.0.
   Compare it with zorbaton_version_number() to know the library that was loaded. */
#define ZORBATON_VERSION_NUMBER (ZORBATON_VERSION_MAJOR * 10000 + ZORBATON_VERSION_MINOR * 100 + ZORBATON_VERSION_PATCH)

typedef enum zorbaton_format { ZORBATON_GZ2 = 2, ZORBATON_GZ3 = 3, ZORBATON_GZ4 = 4 } zorbaton_format;

/* The numbers are part of the ABI: they never change, and new statuses go at the end. */
typedef enum zorbaton_status {
    ZORBATON_OK = 0,
    ZORBATON_NOT_TERNARY = 1,        /* "0-2": packing .gz2, a byte above 2 */
    ZORBATON_DAMAGED = 2,            /* "архив поврежден": no file that packing writes */
    ZORBATON_NOT_A_BLOCK = 3,        /* "нужен блок из 256 слов": packing .gz3, not 511 or 512 bytes */
    ZORBATON_BLOCK_MINIMUM = 4,      /* "минимум блока больше 11": packing .gz3 */
    ZORBATON_NOT_A_PERMUTATION = 5,  /* "нужна перестановка 0..255": packing .gz4 */
    ZORBATON_OUT_OF_RANGE = 6,       /* "n вне диапазона": the factorial */
    ZORBATON_WRITE_FAILED = 7,       /* the write callback returned non-zero */
    ZORBATON_NO_MEMORY = 8,
    ZORBATON_MISUSE = 9,             /* a NULL argument, an unknown format, a call after finish */
    ZORBATON_DST_TOO_SMALL = 10,     /* zorbaton_pack, zorbaton_restore: the output had no room */
    ZORBATON_CANCELLED = 11,         /* a progress callback asked the work to stop */
    ZORBATON_INTERNAL = 12           /* "внутренняя ошибка библиотеки": a fault of the library's own,
                                        never of the input or the caller; since 0.4.0 */
} zorbaton_status;

/* The version of the loaded library, as "0.5.0": the one that `zorbaton --version` prints. */
ZORBATON_API const char* zorbaton_version(void);

/* The version of the loaded library as ZORBATON_VERSION_NUMBER gives it. */
ZORBATON_API unsigned zorbaton_version_number(void);

/* The text that the zorbaton window shows for a status, in UTF-8; "ok" for ZORBATON_OK.
   Never NULL: an unknown value gives the text of ZORBATON_MISUSE. */
ZORBATON_API const char* zorbaton_message(zorbaton_status status);

/* The status's name, as in this header: "ZORBATON_NOT_TERNARY", stable and in English,
   for logs. Never NULL: an unknown value gives "ZORBATON_UNKNOWN". */
ZORBATON_API const char* zorbaton_status_name(zorbaton_status status);

/* Output goes to a callback: it returns 0 to go on, anything else to stop the stream with
   ZORBATON_WRITE_FAILED. data is valid only during the call. The Introduction says on
   which thread it runs, in which pieces, and what it may not do. */
typedef int (*zorbaton_write_fn)(void* user, const void* data, size_t size);

/* How far the work has come, 0 to 1, never going back. Returns 0 to go on; anything else
   stops the work, which then returns ZORBATON_CANCELLED. */
typedef int (*zorbaton_progress_fn)(void* user, double done);

/* The most bytes that packing size bytes into format can make, and the most that
   restoring size bytes of format can make: a buffer of that size always has room. For
   an unknown format, 0. At most SIZE_MAX, which a size too large to tell gives. */
ZORBATON_API size_t zorbaton_pack_bound(zorbaton_format format, size_t size);
ZORBATON_API size_t zorbaton_restore_bound(zorbaton_format format, size_t size);

/* The bytes that restoring the size bytes at src writes, exactly, found without restoring
   them, on threads threads as below: a ".gz2" stream, whole or damaged, is read once at
   memory's speed; ".gz3" gives 512 and ".gz4" 256. For an unknown format, 0. A caller
   that restores into memory of its own can have just that much. Where the count cannot be
   made (no memory for its threads), zorbaton_restore_bound; since 0.4.0. */
ZORBATON_API size_t zorbaton_restored_size(zorbaton_format format, const void* src, size_t size, unsigned threads);

/* Packs, or restores, the size bytes at src in one call, straight into the capacity bytes
   at dst, on threads threads (0 for every core the process may run on, 1 for the calling
   thread alone). *written is set to the bytes made: on ZORBATON_OK, and on
   ZORBATON_DAMAGED from restoring a damaged .gz2, whose output stands; 0 on every other
   status. ZORBATON_DST_TOO_SMALL when the output does not fit: a capacity of the bound
   always fits. src may be NULL when size is 0, dst when capacity is 0; ZORBATON_MISUSE
   for an unknown format or a NULL pointer otherwise. src and dst must not overlap. */
ZORBATON_API zorbaton_status zorbaton_pack(zorbaton_format format, const void* src, size_t size, void* dst,
                                           size_t capacity, size_t* written, unsigned threads);
ZORBATON_API zorbaton_status zorbaton_restore(zorbaton_format format, const void* src, size_t size, void* dst,
                                              size_t capacity, size_t* written, unsigned threads);

/* As zorbaton_pack and zorbaton_restore, for an input large enough that its caller may
   want to stop: progress is called on the calling thread between slices of the input (a
   few tens of milliseconds of work each), with the share of the input taken so far.
   When it returns non-zero, the call ends with ZORBATON_CANCELLED and *written 0 once
   the slice under way is done; no thread of the call outlives it. A NULL progress is
   zorbaton_pack or zorbaton_restore itself. Since 0.3.0. */
ZORBATON_API zorbaton_status zorbaton_pack_progress(zorbaton_format format, const void* src, size_t size, void* dst,
                                                    size_t capacity, size_t* written, unsigned threads,
                                                    zorbaton_progress_fn progress, void* user);
ZORBATON_API zorbaton_status zorbaton_restore_progress(zorbaton_format format, const void* src, size_t size,
                                                       void* dst, size_t capacity, size_t* written,
                                                       unsigned threads, zorbaton_progress_fn progress,
                                                       void* user);

/* A stream that packs or restores one file. Opaque. */
typedef struct zorbaton_stream zorbaton_stream;

/* A new stream that packs into format, or restores from it; its output goes to write, with
   user as the callback's first argument. It works on the calling thread alone until
   zorbaton_stream_threads says otherwise, and starts no thread here. With a NULL write the
   stream is a pulled one, whose output its caller takes with zorbaton_pull into buffers of
   its own (since 0.5.0; before, NULL). NULL for an unknown format, and when memory runs
   out. */
ZORBATON_API zorbaton_stream* zorbaton_pack_new(zorbaton_format format, zorbaton_write_fn write, void* user);
ZORBATON_API zorbaton_stream* zorbaton_restore_new(zorbaton_format format, zorbaton_write_fn write, void* user);

/* How many threads the stream may work on: 1, as a new stream does, is the calling thread
   alone; 0 is every core the process may run on, and so is any number above that. The
   output is the same byte for byte at any number, and so is every status and where it
   comes. .gz2 packs and restores in pieces side by side; an over-long .gz3 or .gz4 is
   reduced side by side; packing .gz3 and .gz4 and restoring the first block take one
   thread in any case. Threads start only for work of more than one piece (a few hundred
   KiB of input), and end with zorbaton_finish. Before the first feed only:
   ZORBATON_MISUSE after it, and for a NULL stream. */
ZORBATON_API zorbaton_status zorbaton_stream_threads(zorbaton_stream* s, unsigned threads);

/* Gives the stream the next size bytes of its input; size 0 is fine, and data may then be
   NULL. Returns ZORBATON_OK, or a refusal as soon as the input shows one; a stream that has
   refused goes on counting what it is fed (see zorbaton_counts) and returns that status
   again. ZORBATON_MISUSE for a NULL stream, NULL data with a size, or a finished stream. */
ZORBATON_API zorbaton_status zorbaton_feed(zorbaton_stream* s, const void* data, size_t size);

/* Gives the callback every whole byte of output that the input fed so far settles: for a
   pipe or a socket that should carry what is known. The finished stream's bytes are the
   same with flushes or without. Packing .gz2 writes all but the last bits that do not fill
   a byte; restoring .gz2 all but its last value, which may be the terminator; .gz3 and
   .gz4 settle nothing before the end. Returns the stream's status, as zorbaton_feed does;
   ZORBATON_MISUSE for a NULL or finished stream. */
ZORBATON_API zorbaton_status zorbaton_flush(zorbaton_stream* s);

/* The input is complete: the rest of the output goes to the callback. Returns ZORBATON_OK,
   the refusal, or ZORBATON_DAMAGED from restoring a damaged .gz2, whose output stands.
   The stream's threads end here. Once only: a second call, and every feed after it, is
   ZORBATON_MISUSE. */
ZORBATON_API zorbaton_status zorbaton_finish(zorbaton_stream* s);

/* A pulled stream's input and output, as zstd's ZSTD_inBuffer and ZSTD_outBuffer: the
   bytes at src (dst) from pos to size are still to be taken (have room). zorbaton_pull
   moves both positions. Since 0.5.0. */
typedef struct zorbaton_in {
    const void* src;
    size_t size;
    size_t pos;
} zorbaton_in;
typedef struct zorbaton_out {
    void* dst;
    size_t size;
    size_t pos;
} zorbaton_out;

/* Takes what it can of in, and gives out at most out->size - out->pos bytes of output, as
   zlib's inflate does with avail_in and avail_out; *held is set to the output it holds
   still, which the next calls give first. It takes more input only once it holds nothing,
   so what it holds stays within what a slice of input makes (a few MiB at the most): it
   takes input with no room too. With finish non-zero, in holds the last of the input;
   the stream is done when a call with finish leaves *held at 0, and that call returns
   what zorbaton_finish would: ZORBATON_OK, the refusal, or ZORBATON_DAMAGED for a damaged
   .gz2, whose output stands. Before that it returns ZORBATON_OK, or a refusal as soon as
   the input shows one (the output given is then the caller's to throw away, but for a
   damaged .gz2's). The bytes are those of the push calls and of zorbaton_pack and
   zorbaton_restore, on any split of the input, any room (1 byte too) and any number of
   threads. zorbaton_flush on a pulled stream has what the input so far settles held, for
   the next pulls to give. ZORBATON_MISUSE for a NULL argument, a position past its size,
   a NULL buffer with room, a stream with a write callback, input after the input's end,
   and any call once the stream is done; zorbaton_feed and zorbaton_finish on a pulled
   stream are ZORBATON_MISUSE too. Since 0.5.0. */
ZORBATON_API zorbaton_status zorbaton_pull(zorbaton_stream* s, zorbaton_in* in, zorbaton_out* out, int finish,
                                           size_t* held);

/* Progress for a stream's large feeds and pulls: progress is called on the calling thread
   between slices of the call's input (a few tens of milliseconds of work each), with the
   share of that input taken. When it returns non-zero the call returns ZORBATON_CANCELLED
   once the slice under way is done; the stream is unusable then (every call but
   zorbaton_free gives ZORBATON_CANCELLED), and free it. A NULL progress takes it away.
   ZORBATON_MISUSE for a NULL or finished stream. Since 0.5.0. */
ZORBATON_API zorbaton_status zorbaton_stream_progress(zorbaton_stream* s, zorbaton_progress_fn progress,
                                                      void* user);

/* How often each value has come so far: what the zorbaton window plots, sorted. Bytes
   (n = 256) when packing .gz2 or .gz4, counted from everything fed, also after a refusal;
   words (n = 65536) when packing .gz3 (a last odd byte counts as a word once finished) or
   restoring it (the restored words, known once finished). counts must hold n values.
   ZORBATON_MISUSE for a NULL argument, another n, or a stream that plots nothing
   (restoring .gz2 or .gz4). */
ZORBATON_API zorbaton_status zorbaton_counts(const zorbaton_stream* s, uint64_t* counts, size_t n);

/* Frees the stream, finished or not, and its threads. NULL is fine. */
ZORBATON_API void zorbaton_free(zorbaton_stream* s);

/* The largest n that zorbaton_factorial takes. */
#define ZORBATON_FACTORIAL_MAX 8388608

/* Exactly the decimal digits of n!, most significant first, with no line end, to write:
   "1" for every n below 1 down to -2147483648. threads 0 means every core the process may
   run on, and so does any number above that; 1 is the calling thread alone, but for a
   progress: with one, the work runs on a thread of the library's own (one at threads 1)
   while the calling thread calls progress, so that a stop is answered at once. progress,
   when not NULL, is called from the calling thread a few times a second while the work
   goes on, and with 1 at its end; when it returns non-zero the call returns
   ZORBATON_CANCELLED at once, having written nothing (the work already begun ends on its
   own at its next step, on the library's thread, and frees what it holds). The digits go
   to write once they are all known. ZORBATON_OUT_OF_RANGE for n above
   ZORBATON_FACTORIAL_MAX or below -2147483648; ZORBATON_MISUSE for a NULL write. */
ZORBATON_API zorbaton_status zorbaton_factorial(long long n, unsigned threads, zorbaton_write_fn write, void* user,
                                                zorbaton_progress_fn progress, void* progress_user);

#ifdef __cplusplus
}
#endif

#endif /* ZORBATON_H */
