#pragma once
// A GNU MP integer that frees itself, and the few helpers the factorial shares.
#include <gmp.h>

#include <functional>

#include "core/worker.h"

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

// Runs a and b, on two threads when split is true.
inline void bothOf(bool split, const std::function<void()>& a, const std::function<void()>& b)
{
    if (!split) {
        a();
        b();
        return;
    }
    Worker other(a);
    b();
    other.join();
}

}  // namespace Module1
