#include "lib/factorial_call.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>

#include "base/progress.h"
#include "base/worker.h"
#include "longnum/factorial.h"

namespace Module1 {
namespace {

constexpr auto progressEvery = std::chrono::milliseconds(50);

// What the work and its caller share: the work may outlive the call that was cancelled.
struct Run {
    Progress bar;
    std::string digits;
};

// The work on a thread of its own while this one tells progress how far it has come; on
// this thread alone when no other can be had. A progress that says stop gets its answer
// at once: the work is told to stop and left to do so at its next step (a GNU MP call on
// the largest n may take a second or two), holding only what is its own.
Status digitsWithProgress(std::int32_t n, unsigned threads, zorbaton_progress_fn progress, void* user, std::string& digits)
{
    const auto run = std::make_shared<Run>();
    double shown = 0;  // the bar's total grows as later stages learn their size
    const auto tell = [&] {
        shown = std::max(shown, run->bar.fraction());
        if (progress(user, shown) == 0) return true;
        run->bar.stop();
        return false;
    };
    // Where no thread can be had, the work runs on this one and is followed from inside
    // it, between its steps; on a thread of its own, it is followed from here.
    const std::thread::id caller = std::this_thread::get_id();
    auto last = std::chrono::steady_clock::now();
    run->bar.lookFromInside([&, caller] {
        if (std::this_thread::get_id() != caller) return;  // nothing here is touched then
        const auto now = std::chrono::steady_clock::now();
        if (now - last < progressEvery) return;
        last = now;
        tell();
    });
    bool waited = false;
    try {
        waited = runPolled([run, n, threads] { run->digits = factorialText(n, &run->bar, threads); }, tell, progressEvery);
    } catch (const Stopped&) {
        return Status::cancelled;  // stopped from inside, on this thread
    }
    if (!waited) return Status::cancelled;
    if (progress(user, 1.0) != 0) return Status::cancelled;
    digits = std::move(run->digits);
    return Status::ok;
}

}  // namespace

Status factorialCall(long long n, unsigned threads, Output& out, zorbaton_progress_fn progress, void* user)
{
    static_assert(factorialMax == ZORBATON_FACTORIAL_MAX, "the header's bound is the factorial's");
    if (n > factorialMax || n < INT32_MIN) return Status::outOfRange;
    const auto m = static_cast<std::int32_t>(n);
    std::string digits;
    if (progress == nullptr) {
        const CallerCore mine;  // this thread works beside those it starts
        digits = factorialText(m, nullptr, threads);
    } else {
        const Status s = digitsWithProgress(m, threads, progress, user, digits);
        if (s != Status::ok) return s;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(digits.data());
    for (std::size_t at = 0; at < digits.size(); at += outputChunk)
        if (!out.write(p + at, std::min(outputChunk, digits.size() - at))) return Status::writeFailed;
    return Status::ok;
}

}  // namespace Module1
