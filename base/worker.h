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
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

#include "base/left_work.h"
#include "base/test_switches.h"

namespace Module1 {

// The cores this process may run on, which taskset and containers narrow.
inline unsigned machineParts()
{
#ifdef ZORBATON_TEST_SWITCHES
    if (const unsigned pretended = pretendedCores.load(std::memory_order_relaxed); pretended != 0) return pretended;
#endif
#ifndef __EMSCRIPTEN__  // no affinity in WebAssembly, where threads are the page's
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// The threads a budget asked for gives: 0, and anything above the cores this process may
// run on, is every one of them.
inline unsigned threadsFor(unsigned asked)
{
    const unsigned cores = machineParts();
    return asked == 0 ? cores : std::min(asked, cores);
}

// The threads that the Workers of this copy of the code run at once (the library's own,
// in the library) stay within the cores the process may run on, however many calls start
// them side by side: a Worker that finds none free has no thread, and its work runs on
// the thread that waits for it, as where none could be had. A caller's thread that leads
// a crew works too, and takes its core from the same budget (Crew). A fork's child runs
// none.
class ThreadBudget {
public:
    static bool take()
    {
        if (running().fetch_add(1) < machineParts()) return true;
        give();
        return false;
    }
    static void give() { running().fetch_sub(1); }
    // Whether this thread is a Worker's, whose core is counted already.
    static bool& counted()
    {
        static thread_local bool worker = false;
        return worker;
    }
    // A core for the calling thread, which works beside the threads it starts, unless it
    // has one already (a Worker's); whether one was taken.
    static bool takeForCaller() { return !counted() && take(); }

private:
    static std::atomic<unsigned>& running()
    {
        static std::atomic<unsigned> count{0};
#ifndef __EMSCRIPTEN__  // no fork there
        static const int forkForgets = ::pthread_atfork(nullptr, nullptr, [] { count.store(0); });
        (void)forkForgets;
#endif
        return count;
    }
};

// The calling thread's core while it works on a call itself, beside the threads it
// starts: taken from the budget where one is free (a Worker's thread has its own), so
// that callers side by side and their threads together stay within the cores.
class CallerCore {
public:
    CallerCore() : held_(ThreadBudget::takeForCaller())
    {
        if (held_) ThreadBudget::counted() = true;
    }
    ~CallerCore()
    {
        if (!held_) return;
        ThreadBudget::counted() = false;
        ThreadBudget::give();
    }
    CallerCore(const CallerCore&) = delete;
    CallerCore& operator=(const CallerCore&) = delete;

private:
    bool held_;
};

class Worker {
public:
    explicit Worker(std::function<void()> work) : job_(std::make_shared<Job>(std::move(work)))
    {
        sigset_t outside, old;
        sigfillset(&outside);
        // What the thread itself may cause stays its own: SIGPIPE too, so that a write
        // into a closed pipe on a thread ends the program as it would on the main one.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE}) sigdelset(&outside, sig);
        ::pthread_sigmask(SIG_BLOCK, &outside, &old);  // the new thread takes this mask
        if (ThreadBudget::take()) {
            try {
                // The thread holds the job itself, so that it may outlive this object (detach).
                thread_ = std::thread([job = job_] {
#ifndef __EMSCRIPTEN__
                    ::pthread_setname_np(::pthread_self(), "zorbaton");  // for top -H, gdb, and a host's count
#endif
                    ThreadBudget::counted() = true;
                    job->run();
                    job->leave();
                });
            } catch (const std::system_error&) {
                ThreadBudget::give();  // no thread: join() runs the work
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~Worker()
    {
        // Waited for in any case; what it threw is dropped only when no one asked.
        if (thread_.joinable()) joinThread();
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
            joinThread();
        else if (job_->work)
            job_->run();
        job_->work = nullptr;
        if (job_->error) std::rethrow_exception(std::exchange(job_->error, nullptr));
    }

    // Leaves work that was told to stop to end on its own, with no one here waiting for
    // it: all it uses must be its own (its function holds it), as this object may go
    // first. Its thread is joined at the latest when the code goes (LeftWork). Work that
    // had no thread is not run at all.
    void detach()
    {
        if (!thread_.joinable()) return;
        job_->leftAlone();
        LeftWork::here().keep(std::move(thread_), std::shared_ptr<const std::atomic<bool>>(job_, &job_->ended));
    }

private:
    // The thread's core goes back to the budget once the thread is gone, not as it leaves:
    // the budget counts the threads there are, and no new one starts beside one that is
    // only leaving. A thread left alone gives its own back as it leaves, since no one
    // joins it then.
    void joinThread()
    {
        thread_.join();
        ThreadBudget::give();
    }

    struct Job {
        explicit Job(std::function<void()> w) : work(std::move(w)) {}
        void run()
        {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            ended.store(true, std::memory_order_release);
        }
        // Who gives the core back: the one who joins the thread, or, left alone, the
        // thread as it leaves; whichever of the thread's end and detach() comes last.
        void leave()
        {
            if (owner.exchange(gone) == alone) ThreadBudget::give();
        }
        void leftAlone()
        {
            if (owner.exchange(alone) == gone) ThreadBudget::give();
        }
        static constexpr int joined = 0, gone = 1, alone = 2;
        std::atomic<int> owner{joined};
        std::function<void()> work;
        std::exception_ptr error;
        std::atomic<bool> ended{false};
    };

    std::shared_ptr<Job> job_;
    std::thread thread_;  // last: it starts only when the rest is ready; joined by the destructor
};

// Work on a thread of its own while this one calls poll() every 'every' until the work
// ends: how a progress bar, a progress line or a caller's callback follows long work. A
// poll that returns false gives up the wait: the work is left to end on its own (all it
// uses must be its own, as for detach()) and runPolled returns false. Where no thread can
// be had, the work runs here, unpolled. What the work threw is thrown here.
inline bool runPolled(std::function<void()> work, const std::function<bool()>& poll, std::chrono::milliseconds every)
{
    struct Ending {
        std::mutex m;
        std::condition_variable ended;
        bool done = false;
    };
    const auto ending = std::make_shared<Ending>();
    Worker worker([ending, work = std::move(work)] {
        // Ended however the work ends, so that the wait below ends too.
        struct Signal {
            Ending& e;
            ~Signal()
            {
                const std::lock_guard<std::mutex> lock(e.m);
                e.done = true;
                e.ended.notify_one();
            }
        } signal{*ending};
        work();
    });
    if (worker.started()) {
        std::unique_lock<std::mutex> lock(ending->m);
        while (!ending->ended.wait_for(lock, every, [&] { return ending->done; })) {
            lock.unlock();
            if (!poll()) {
                worker.detach();
                return false;
            }
            lock.lock();
        }
    }
    worker.join();
    return true;
}

// A few threads kept for the work of one owner, such as a stream that is fed many
// batches: started once, through Worker, instead of once for every batch. Where fewer
// threads could be had, fewer take part, down to the caller's own.
//
// After fork the child has none of the threads: a crew made before the fork is then only
// let go, its threads and what they wait on left as they are (never joined, which would
// wait for ever), at the cost of a little memory in the child.
class Crew {
public:
    // The caller's thread, which takes part 0, takes its core from the budget first (unless
    // it is a Worker's, counted already): callers side by side leave their threads' cores
    // to each other, so that callers and crews together stay within the cores.
    explicit Crew(unsigned threads) : owner_(::getpid()), leader_(ThreadBudget::takeForCaller())
    {
        grow(threads);
    }

    // As many threads as that, if there were fewer: a crew may start small and grow with
    // its work. Between runs only.
    void grow(unsigned threads)
    {
        for (unsigned k = size(); k < threads && !full_; ++k) {
            auto w = std::make_unique<Worker>([s = state_, k, now = state_->round] { serve(*s, k, now); });
            full_ = !w->started();  // no more threads: those there are do the work
            if (!full_) workers_.push_back(std::move(w));
        }
    }
    ~Crew()
    {
        if (::getpid() != owner_) {
            // Each thread's job holds the state, whose waiters are the parent's.
            for (auto& w : workers_) (void)w.release();
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(state_->m);
            state_->closing = true;
        }
        state_->wake.notify_all();
        for (const auto& w : workers_) w->join();
        if (leader_) ThreadBudget::give();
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
        State& s = *state_;
        const unsigned shared = std::min(parts, size());
        {
            const std::lock_guard<std::mutex> lock(s.m);
            s.part = &part;
            s.parts = shared;
            s.pending = shared - 1;
            s.error = nullptr;
            ++s.round;
        }
        s.wake.notify_all();
        std::exception_ptr mine;
        try {
            part(0);
            for (unsigned k = shared; k < parts; ++k) part(k);
        } catch (...) {
            mine = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(s.m);
        s.done.wait(lock, [&s] { return s.pending == 0; });
        s.part = nullptr;
        if (mine) std::rethrow_exception(mine);
        if (s.error) std::rethrow_exception(std::exchange(s.error, nullptr));
    }

private:
    // What the threads share with the crew's owner, held by each thread too.
    struct State {
        std::mutex m;
        std::condition_variable wake, done;
        const std::function<void(unsigned)>* part = nullptr;
        unsigned parts = 0;
        unsigned pending = 0;
        std::uint64_t round = 0;
        std::exception_ptr error;
        bool closing = false;
    };

    static void serve(State& s, unsigned k, std::uint64_t seen)
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(s.m);
            s.wake.wait(lock, [&] { return s.closing || s.round != seen; });
            if (s.closing) return;
            seen = s.round;
            if (k >= s.parts) continue;
            const std::function<void(unsigned)>* part = s.part;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*part)(k);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !s.error) s.error = error;
            if (--s.pending == 0) s.done.notify_one();
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<std::unique_ptr<Worker>> workers_;
    pid_t owner_;
    bool leader_;  // the caller's core is counted in the budget
    bool full_ = false;  // a thread could not be had
};

}  // namespace Module1
