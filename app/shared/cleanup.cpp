#include "shared/cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace Module1 {
namespace {

// The name to remove, or none: one pointer, read by the handler on whatever thread the
// signal reaches, so that it sees a whole name or none at all.
std::atomic<const char*> pending{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler may only read a lock-free atomic");

extern "C" void removeAndDie(int sig)
{
    if (const char* path = pending.load()) ::unlink(path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Which of 0, 1 and 2 were closed: set once at start, before any thread.
bool closed[3] = {false, false, false};

}  // namespace

void installSignalCleanup()
{
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller was told to ignore stays ignored (nohup, for one).
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    // A file that grows past ulimit -f is a failed write ("File too large"), which drops
    // the output, not the end of the program with its output left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

void openStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed[fd] = true;
        // The lowest free number: this one, as the ones below it are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != fd) std::_Exit(127);  // not even /dev/null: nothing safe is left to do
    }
}

bool closedAtStart(int fd) { return fd >= 0 && fd <= 2 && closed[fd]; }

void removeOnSignal(const char* path) { pending.store(path); }

void forgetOnSignal() { pending.store(nullptr); }

void removePendingNow()
{
    if (const char* path = pending.exchange(nullptr)) ::unlink(path);
}

}  // namespace Module1
