#include "app/cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace Module1 {
namespace {

// The handler may read these at any moment: the name is complete before the flag says so.
char pending[4096];
volatile std::sig_atomic_t havePending = 0;

extern "C" void removeAndDie(int sig)
{
    if (havePending != 0) ::unlink(pending);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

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
}

void removeOnSignal(const char* path)
{
    havePending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::strncpy(pending, path, sizeof pending - 1);
    pending[sizeof pending - 1] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    havePending = 1;
}

void forgetOnSignal() { havePending = 0; }

void removePendingNow()
{
    if (havePending != 0) ::unlink(pending);
    havePending = 0;
}

}  // namespace Module1
