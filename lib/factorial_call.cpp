#include "lib/factorial_call.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>

#include "core/progress.h"
#include "core/worker.h"
#include "longnum/factorial.h"

namespace Module1 {
namespace {

constexpr auto progressEvery = std::chrono::milliseconds(50);

// The work on a thread of its own while this one tells progress how far it has come; on
// this thread alone when no other can be had.
std::string digitsWithProgress(std::int32_t n, unsigned threads, zorbaton_progress_fn progress, void* user)
{
    Progress bar;
    std::string digits;
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    Worker worker([&] {
        // Ended however it ends, so that the wait below ends too.
        struct Ended {
            std::mutex& m;
            std::condition_variable& ended;
            bool& done;
            ~Ended()
            {
                const std::lock_guard<std::mutex> lock(m);
                done = true;
                ended.notify_one();
            }
        } signal{m, ended, done};
        digits = factorialText(n, &bar, threads);
    });
    if (worker.started()) {
        double shown = 0;  // the bar's total grows as later stages learn their size
        std::unique_lock<std::mutex> lock(m);
        while (!ended.wait_for(lock, progressEvery, [&] { return done; })) {
            shown = std::max(shown, bar.fraction());
            progress(user, shown);
        }
    }
    worker.join();  // what the work threw comes from here
    progress(user, 1.0);
    return digits;
}

}  // namespace

Status factorialCall(long long n, unsigned threads, Output& out, zorbaton_progress_fn progress, void* user)
{
    if (n > factorialMax || n < INT32_MIN) return Status::outOfRange;
    const auto m = static_cast<std::int32_t>(n);
    const std::string digits = progress == nullptr ? factorialText(m, nullptr, threads) : digitsWithProgress(m, threads, progress, user);
    const auto* p = reinterpret_cast<const std::uint8_t*>(digits.data());
    for (std::size_t at = 0; at < digits.size(); at += outputChunk)
        if (!out.write(p + at, std::min(outputChunk, digits.size() - at))) return Status::writeFailed;
    return Status::ok;
}

}  // namespace Module1
