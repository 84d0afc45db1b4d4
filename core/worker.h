#pragma once
// The one place where zorbaton starts a thread. Each one blocks the signals that come
// from outside (SIGTERM, SIGINT, SIGHUP and the like), so that they reach the threads of
// the program that started the work and never one of these halfway through it. Where no
// thread can be had (a limit on processes, on memory), the work runs on the thread that
// waits for it instead: the work goes on with fewer threads, down to one. What the work
// throws is thrown again where it is waited for, never the end of the program.
#include <pthread.h>
#include <signal.h>

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace Module1 {

class Worker {
public:
    explicit Worker(std::function<void()> work) : work_(std::move(work))
    {
        sigset_t outside, old;
        sigfillset(&outside);
        // What the thread itself may cause stays its own.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&outside, sig);
        ::pthread_sigmask(SIG_BLOCK, &outside, &old);  // the new thread takes this mask
        try {
            thread_ = std::jthread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread: join() runs the work.
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~Worker()
    {
        // Waited for in any case; what it threw is dropped only when no one asked.
        if (thread_.joinable()) thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Whether the work has a thread of its own.
    bool started() const { return thread_.joinable(); }

    // Waits for the work to end (or runs it now, where it had no thread) and throws what
    // it threw.
    void join()
    {
        if (thread_.joinable())
            thread_.join();
        else if (work_)
            run();
        work_ = nullptr;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void run()
    {
        try {
            work_();
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    std::function<void()> work_;
    std::exception_ptr error_;
    std::jthread thread_;  // last: it starts only when the rest is ready
};

}  // namespace Module1
