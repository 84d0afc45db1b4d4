#pragma once
// A GNU MP integer that frees itself, and how many bits one takes.
#include <gmp.h>

#include <cstddef>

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

}  // namespace Module1
