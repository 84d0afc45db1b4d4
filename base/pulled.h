#pragma once
// A pool of jobs beside Crew: for work split into more jobs than threads, of unlike
// lengths, such as the factorial's products, where a fixed share per thread would leave
// the threads with the short jobs waiting on the one with the long.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "base/worker.h"

namespace Module1 {

// job(0) to job(count - 1), each taken by the next of up to 'threads' threads that is
// free: jobs of unlike length still keep every thread busy. Throws what a job threw.
inline void pulled(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& job)
{
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) job(i);
    };
    std::vector<std::unique_ptr<Worker>> others;
    for (std::size_t t = 1; t < std::min<std::size_t>(threads, count); ++t) others.push_back(std::make_unique<Worker>(take));
    std::exception_ptr mine;
    try {
        take();
    } catch (...) {
        next = count;  // the others stop at their next job
        mine = std::current_exception();
    }
    for (const auto& w : others) w->join();
    if (mine) std::rethrow_exception(mine);
}

}  // namespace Module1
