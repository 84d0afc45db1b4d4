#include "core/worker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "longnum/factorial.h"

using namespace Module1;

// What the work throws comes out where it is waited for; the signals from outside never
// reach the work's thread.
TEST(Worker, ThrowsWhereItIsWaitedForAndTakesNoSignals)
{
    bool blocked = false;
    Worker worker([&] {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        blocked = sigismember(&mask, SIGTERM) && sigismember(&mask, SIGINT) && sigismember(&mask, SIGHUP) &&
                  !sigismember(&mask, SIGSEGV);
        throw std::runtime_error("thrown");
    });
    EXPECT_TRUE(worker.started());
    EXPECT_THROW(worker.join(), std::runtime_error);
    EXPECT_TRUE(blocked);
    sigset_t mine;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_FALSE(sigismember(&mine, SIGTERM)) << "the starting thread keeps its own mask";
}

// Where no thread can be had, the work runs on the thread that waits for it, and the
// factorial on as many parts as it asks for still gives its digits.
TEST(Worker, NoThreadsToBeHad)
{
    const std::string expected = factorialText(60000, nullptr, 1);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);  // root has no such limit
        const struct rlimit one {1, 1};
        ::setrlimit(RLIMIT_NPROC, &one);
        Worker worker([] {});
        if (worker.started()) std::_Exit(3);
        worker.join();
        std::_Exit(factorialText(60000, nullptr, 8) == expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a thread was had after all, 1: wrong digits";
}
