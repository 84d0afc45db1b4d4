#pragma once
// A GNU MP integer that frees itself, and the few helpers the factorial shares.
#include <gmp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "worker.h"

namespace Module1 {

class Mpz {
public:
    Mpz() { mpz_init(v_); }
    ~Mpz() { mpz_clear(v_); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    Mpz(Mpz&& other) noexcept
    {
        mpz_init(v_);
        mpz_swap(v_, other.v_);
    }
    Mpz& operator=(Mpz&& other) noexcept
    {
        mpz_swap(v_, other.v_);
        return *this;
    }
    mpz_ptr get() { return v_; }
    mpz_srcptr get() const { return v_; }
    // Gives the memory back now rather than at the end of the scope.
    void release()
    {
        mpz_clear(v_);
        mpz_init(v_);
    }

private:
    mpz_t v_;
};

// How many bits x takes; 1 for 0.
inline std::size_t bitsOf(const Mpz& x) { return mpz_sizeinbase(x.get(), 2); }

// job(0) to job(count - 1), each taken by the next of up to 'threads' threads that is
// free: jobs of unlike length still keep every thread busy.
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
