#include "base/worker.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/cores.h"
#include "base/left_work.h"
#include "formats/codec.h"
#include "formats/ternary.h"
#include "longnum/factorial.h"
#include "support/memory_output.h"
#include "support/switches.h"

using namespace Module1;

namespace {

// A whole input through one codec on that many threads, cut into pieces of that size.
Bytes through(bool pack, Format f, const Bytes& in, unsigned threads, std::size_t piece)
{
    MemoryOutput out;
    const Gzip2Tuning tuning{nullptr, piece};  // the other formats have no pieces to choose
    const auto codec = f == Format::gz2 ? (pack ? newGzip2Packer(out, tuning) : newGzip2Restorer(out, tuning))
                       : pack           ? newPacker(f, out)
                                        : newRestorer(f, out);
    codec->setThreads(threads);
    codec->feed(in.data(), in.size());
    codec->finish();
    return out.bytes;
}

// Work of many parts: a ternary file packed and restored, and over-long ranks and blocks
// whose tails hold whole runs of zero bytes before the bytes that count.
struct ManyParts {
    Bytes ternary, packed, rank, block;
    ManyParts()
    {
        std::mt19937 rng(11);
        ternary.resize(std::size_t{3} << 20);
        for (auto& b : ternary) b = static_cast<std::uint8_t>(rng() % 3);
        packed = through(true, Format::gz2, ternary, 1, 0);
        rank.resize(std::size_t{2} << 20);
        for (auto& b : rank) b = static_cast<std::uint8_t>(rng());
        std::fill(rank.begin() + (256 << 10), rank.begin() + (1280 << 10), 0);
        std::fill(rank.end() - (300 << 10), rank.end() - 5, 0);
        block = rank;
    }
    // What each gives on that many threads in pieces of that size, one after the other.
    std::vector<Bytes> on(unsigned threads, std::size_t piece) const
    {
        return {through(true, Format::gz2, ternary, threads, piece), through(false, Format::gz2, packed, threads, piece),
                through(false, Format::gz4, rank, threads, piece), through(false, Format::gz3, block, threads, piece)};
    }
};

}  // namespace

// The cores are those the process may run on (taskset, a container's CPU set), not the
// machine's: the library never starts more threads than those.
TEST(Cores, AreThoseTheProcessMayRunOn)
{
    cpu_set_t mine;
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "one core: nothing to narrow";
    const pid_t child = ::fork();
    if (child == 0) {
        cpu_set_t two;
        CPU_ZERO(&two);
        for (std::size_t cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        if (::sched_setaffinity(0, sizeof two, &two) != 0) std::_Exit(2);
        Cores cores;
        cores.set(64);
        std::_Exit(machineParts() == 2 && cores.parts() == 2 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the machine's cores were counted";
}

// Every part is done, on any number of threads, also when the parts outnumber them.
TEST(Crew, EveryPartIsDoneWhateverTheThreads)
{
    for (const unsigned threads : {1u, 2u, 5u})
    for (const unsigned parts : {0u, 1u, 3u, 17u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(parts) + " parts");
        Cores cores;
        cores.set(threads);
        std::vector<std::atomic<int>> done(parts);
        for (int round = 0; round < 3; ++round) cores.run(parts, [&](unsigned k) { ++done[k]; });
        for (unsigned k = 0; k < parts; ++k) EXPECT_EQ(done[k], 3) << k;
    }
}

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

// Work followed by polls: the wait ends as the work does, never at the next poll; polls
// come while it runs, one that says no gives the work up, and what the work threw comes
// out here. The work holds the polls back by a latch, so that no test waits on a clock.
TEST(RunPolled, EndsWithItsWorkPollsWhileItRunsAndGivesUp)
{
    // Ends with the work though the first poll is two minutes away: a wait for the poll
    // would show here as no answer within one. The work takes a moment, so that the wait
    // has begun when it ends.
    auto quick = std::async(std::launch::async, [] {
        int polls = 0;
        const bool ended = runPolled([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); },
                                     [&] { return ++polls, true; }, std::chrono::minutes(2));
        return ended && polls == 0;
    });
    ASSERT_EQ(quick.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "the wait outlived its work";
    EXPECT_TRUE(quick.get());

    // Polled while it runs: the work ends once the third poll has come.
    std::atomic<int> polls{0};
    std::promise<void> third;
    std::shared_future<void> go = third.get_future().share();
    EXPECT_TRUE(runPolled([go] { go.wait(); },
                          [&] {
                              if (++polls == 3) third.set_value();
                              return true;
                          },
                          std::chrono::milliseconds(1)));
    EXPECT_GE(polls.load(), 3);

    // A poll that says no: runPolled gives up while the work still waits, and the work,
    // left with what is its own, ends once let go.
    auto letGo = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = letGo->get_future().share();
    std::future<void> workEnded = ended->get_future();
    EXPECT_FALSE(runPolled([released, ended] { released.wait(); ended->set_value(); }, [] { return false; },
                           std::chrono::milliseconds(1)));
    letGo->set_value();
    ASSERT_EQ(workEnded.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    LeftWork::here().joinAll();  // what the library's end does; this test holds the inside alone

    EXPECT_THROW(runPolled([] { throw std::runtime_error("thrown"); }, [] { return true; }, std::chrono::hours(1)),
                 std::runtime_error);
}

// Where no thread can be had, the work runs on the thread that waits for it: the
// factorial on as many parts as it asks for still gives its digits, and the formats in
// many parts their bytes.
TEST(Worker, NoThreadsToBeHad)
{
    const std::string expected = factorialText(60000, nullptr, 1);
    const ManyParts work;
    const std::vector<Bytes> alone = work.on(1, 0);
    EXPECT_EQ(work.on(3, 4096), alone) << "more parts than threads";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);  // root has no such limit
        struct rlimit usual {};
        ::getrlimit(RLIMIT_NPROC, &usual);
        const struct rlimit one {1, usual.rlim_max};
        ::setrlimit(RLIMIT_NPROC, &one);
        {
            Worker worker([] {});
            if (worker.started()) std::_Exit(3);
        }
        if (factorialText(60000, nullptr, 8) != expected) std::_Exit(1);
        if (work.on(8, 4096) != alone) std::_Exit(4);
        // Threads again once they can be had: every core's worth at once, none of the
        // failed starts still counted against the budget.
        ::setrlimit(RLIMIT_NPROC, &usual);
        std::atomic<bool> go{false};
        std::vector<std::unique_ptr<Worker>> all;
        for (unsigned k = 0; k < machineParts(); ++k)
            all.push_back(std::make_unique<Worker>([&go] { go.wait(false); }));
        const bool every = std::all_of(all.begin(), all.end(), [](const auto& w) { return w->started(); });
        go = true;
        go.notify_all();
        all.clear();
        std::_Exit(every ? 0 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "3: a thread was had after all, 1: wrong digits, 4: wrong bytes, 5: fewer threads than cores afterwards";
}

// The budget on a machine of two cores: a caller that works takes one of them, so that
// another caller's Worker finds one left; and a Worker's thread counts until it is joined,
// so that a new one does not start beside one that has only ended its work.
TEST(ThreadBudget, CallersCountAndThreadsCountUntilGone)
{
    const PretendedCores two(2);
    std::promise<void> ended;
    auto done = ended.get_future();
    Worker first([&ended] { ended.set_value(); });
    ASSERT_TRUE(first.started());
    done.wait();  // its work is over; its thread is not joined yet
    {
        const CallerCore mine;
        Worker second([] {});
        EXPECT_FALSE(second.started()) << "the caller's core and the ended thread's are both taken";
        second.join();
    }
    first.join();
    Worker third([] {});
    EXPECT_TRUE(third.started()) << "both cores free again";
    third.join();
    // On a Worker's thread the core is its own: a crew it leads takes no other for it.
    std::atomic<bool> grew{false};
    Worker leader([&grew] {
        Crew crew(2);
        grew = crew.size() == 2;
    });
    leader.join();
    EXPECT_TRUE(grew.load()) << "the leader's thread took a second core";
}
