#pragma once
// Many divisions by one number P, by Barrett's steps with its reciprocal: each step's
// quotient is the top of the dividend times the reciprocal, and its remainder the
// dividend less the quotient times P. For a long P the two products are by transforms
// made once and kept, the reciprocal's at the length of its exact products, P's at the
// least length above P alone: the remainder is below three P, and so is found mod
// 2^N - 1 just above it, from a product half as long as the whole one. Barrett's method
// and its source: ARCHITECTURE.md, "The methods".
#include <cstddef>
#include <memory>
#include <mutex>

#include "longnum/mpz.h"
#include "longnum/ntt.h"

namespace Module1 {

class ReciprocalDivision {
public:
    // For P of m bits and quotients of up to lambda bits a step: mu at most floor(2^(m +
    // lambda) / P) and at least two less. It keeps a reference to p, not a copy (the
    // powers of ten are large): p must outlive it, unchanged, and so must the division
    // for as long as a step of it runs on any thread.
    ReciprocalDivision(const Mpz& p, Mpz mu, std::size_t lambda);

    // floor(2^(m + lambda) / P), by GNU MP's own division.
    static Mpz reciprocalOf(const Mpz& p, std::size_t lambda);

    // The reciprocal of a factor of a square, from the square's own division: for P^2 and
    // quotients of more than lambda + 1 bits, mu for P and lambda, by one product on up
    // to 'threads' threads.
    static Mpz reciprocalFromSquare(const Mpz& p, std::size_t lambda, const ReciprocalDivision& square,
                                    unsigned threads);

    std::size_t quotientBits() const { return lambda_; }
    // Whether its products go by kept transforms, which beat GNU MP's own division on one
    // thread too.
    bool keeps() const { return pLimbs_ != 0; }

    // q = floor(t / P) and r = t mod P, for 0 <= t < 2^(m + lambda - 1), on up to
    // 'threads' threads. Threads may share one division: the first long step makes the
    // kept transforms, on its own threads, and the rest only read them.
    void step(const Mpz& t, Mpz& q, Mpz& r, unsigned threads) const;

    // From this many bits of P the products go by kept transforms.
    static constexpr std::size_t keptFromBits = std::size_t{1} << 17;

private:
    struct Kept {
        NttKept mu, p;
    };
    const Kept& kept(unsigned threads) const;

    const Mpz& p_;
    Mpz mu_;
    std::size_t m_, lambda_;
    std::size_t muLimbs_ = 0, pLimbs_ = 0;  // the kept lengths; 0 for a short P
    Mpz modulus_;                           // 2^(64 pLimbs_) - 1, the remainders' modulus
    mutable std::mutex making_;
    mutable std::unique_ptr<Kept> kept_;
};

}  // namespace Module1
