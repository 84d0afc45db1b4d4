#pragma once
// The one place where zorbaton starts a thread. Each one blocks the signals that come
// from outside (SIGTERM, SIGINT, SIGHUP and the like), so that they reach the threads of
// the program that started the work and never one of these halfway through it. Where no
// thread can be had (a limit on processes, on memory), the work runs on the thread that
// waits for it instead: the work goes on with fewer threads, down to one. What the work
// throws is thrown again where it is waited for, never the end of the program.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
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

// The cores this process may run on, which taskset and containers narrow.
inline unsigned machineParts()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A few threads kept for the work of one owner, such as a stream that is fed many
// batches: started once, through Worker, instead of once for every batch. Where fewer
// threads could be had, fewer take part, down to the caller's own.
class Crew {
public:
    explicit Crew(unsigned threads) { grow(threads); }

    // As many threads as that, if there were fewer: a crew may start small and grow with
    // its work. Between runs only.
    void grow(unsigned threads)
    {
        for (unsigned k = size(); k < threads && !full_; ++k) {
            auto w = std::make_unique<Worker>([this, k, now = round_] { serve(k, now); });
            full_ = !w->started();  // no more threads: those there are do the work
            if (!full_) workers_.push_back(std::move(w));
        }
    }
    ~Crew()
    {
        {
            const std::lock_guard<std::mutex> lock(m_);
            closing_ = true;
        }
        wake_.notify_all();
        for (const auto& w : workers_) w->join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // The threads that take part: the caller's and those kept.
    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // part(0) to part(parts - 1), side by side as far as there are threads, the caller's
    // own taking part 0 and those beyond the crew's size; returns when all have ended and
    // throws what the first that threw threw.
    void run(unsigned parts, const std::function<void(unsigned)>& part)
    {
        if (parts <= 1) {
            if (parts == 1) part(0);
            return;
        }
        const unsigned shared = std::min(parts, size());
        {
            const std::lock_guard<std::mutex> lock(m_);
            part_ = &part;
            parts_ = shared;
            pending_ = shared - 1;
            error_ = nullptr;
            ++round_;
        }
        wake_.notify_all();
        std::exception_ptr mine;
        try {
            part(0);
            for (unsigned k = shared; k < parts; ++k) part(k);
        } catch (...) {
            mine = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return pending_ == 0; });
        part_ = nullptr;
        if (mine) std::rethrow_exception(mine);
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void serve(unsigned k, std::uint64_t seen)
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return closing_ || round_ != seen; });
            if (closing_) return;
            seen = round_;
            if (k >= parts_) continue;
            const std::function<void(unsigned)>* part = part_;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*part)(k);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !error_) error_ = error;
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned)>* part_ = nullptr;
    unsigned parts_ = 0;
    unsigned pending_ = 0;
    std::uint64_t round_ = 0;
    std::exception_ptr error_;
    bool closing_ = false;
    bool full_ = false;  // a thread could not be had
};

}  // namespace Module1
