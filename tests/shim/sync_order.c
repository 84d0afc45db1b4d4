/* Preloaded into the program by a test: notes, in the file that ZORBATON_SYNC_LOG names,
   each call that puts a file's contents on the disk (fsync, fdatasync; "fsync folder" for
   a folder's names; "syncfs" for a whole file system's) and each that gives one a name
   (rename, renameat, renameat2), in the order they come. With ZORBATON_SYNC_KILL set, the
   first call that would put anything on the disk kills the program instead, as a crash
   between writing and syncing would. With ZORBATON_SYNC_POLLS=N, each such call first
   waits until other threads have read the clock N times, as a progress line's polls do:
   work that outlasts a few of them, with no clock of the test's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <time.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

static atomic_long clockReads;
static _Thread_local int waiting; /* this thread's own reads do not count */

int clock_gettime(clockid_t clock, struct timespec* t)
{
    static int (*next)(clockid_t, struct timespec*);
    if (next == NULL) next = NEXT("clock_gettime", int (*)(clockid_t, struct timespec*));
    if (!waiting) atomic_fetch_add(&clockReads, 1);
    return next(clock, t);
}

static void awaitPolls(void)
{
    const char* polls = getenv("ZORBATON_SYNC_POLLS");
    if (polls == NULL) return;
    waiting = 1;
    const long until = atomic_load(&clockReads) + atol(polls);
    while (atomic_load(&clockReads) < until) {
        const struct timespec moment = {0, 1000000};
        nanosleep(&moment, NULL);
    }
    waiting = 0;
}

static void note(const char* what)
{
    const int syncs = strncmp(what, "rename", 6) != 0;  /* puts something on the disk */
    const char* log = getenv("ZORBATON_SYNC_LOG");
    if (syncs) awaitPolls();
    if (syncs && getenv("ZORBATON_SYNC_KILL") != NULL) kill(getpid(), SIGKILL);
    if (log == NULL) return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, what, strlen(what)) < 0 || write(fd, "\n", 1) < 0) {
    }
    close(fd);
}

int fsync(int fd)
{
    struct stat st;
    note(fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync folder" : "fsync");
    return NEXT("fsync", int (*)(int))(fd);
}

int syncfs(int fd)
{
    note("syncfs");
    return NEXT("syncfs", int (*)(int))(fd);
}

int fdatasync(int fd)
{
    note("fsync");
    return NEXT("fdatasync", int (*)(int))(fd);
}

int rename(const char* from, const char* to)
{
    note("rename");
    return NEXT("rename", int (*)(const char*, const char*))(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    note("rename");
    return NEXT("renameat", int (*)(int, const char*, int, const char*))(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    note("rename");
    return NEXT("renameat2", int (*)(int, const char*, int, const char*, unsigned))(fromDir, from, toDir, to, flags);
}
