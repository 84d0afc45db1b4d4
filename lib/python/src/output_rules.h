/* The command line's rules for the files it writes (zorbaton(1)), for zorbaton.open():
   the module's C reaches the program's own C++ through these four calls. Not part of
   libzorbaton: the module links the program's file layer in. */
#ifndef ZORBATON_OUTPUT_RULES_H
#define ZORBATON_OUTPUT_RULES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zorbaton_output zorbaton_output;

/* Where an output named path goes, as zorbaton -f -o path writes it: a descriptor, a
   device, a pipe or a link as it stands; any other name a new file whose name comes at
   commit, a replaced file's mode and owners kept. exclusive: only a new file, where no
   name stands. NULL with *error set where it cannot be written: an errno value, EEXIST
   where the name stands and may not be taken. */
zorbaton_output* zorbaton_output_open(const char* path, int exclusive, int* error);
/* 0, or the errno value of the first failure, which every later call gives again. */
int zorbaton_output_write(zorbaton_output* out, const void* data, size_t size);
/* The descriptor the bytes go into as they are written; -1 where there is none. */
int zorbaton_output_fileno(const zorbaton_output* out);
/* Makes the output final and frees it: 0, or an errno value (the output is then gone). */
int zorbaton_output_commit(zorbaton_output* out);
/* Frees an output not committed: a new file leaves nothing, a file that stands is as it
   was (a device or a pipe has what was written). */
void zorbaton_output_drop(zorbaton_output* out);

#ifdef __cplusplus
}
#endif

#endif
