#include "longnum/reciprocal_division.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "longnum/parallel_mul.h"

namespace Module1 {
namespace {

constexpr std::size_t limbBits = 64;

std::size_t limbsFor(std::size_t bits) { return (bits + limbBits - 1) / limbBits; }

// The kept length for numbers of this many limbs: a power of two, 32 at the least.
std::size_t keptLength(std::size_t limbs) { return std::max<std::size_t>(32, std::bit_ceil(limbs)); }

// out = x mod 2^(64 limbs) - 1: x's pieces of that many limbs summed, each carry past
// the top added at the bottom. 2^(64 limbs) - 1 may stand for 0.
void fold(const Mpz& x, std::size_t limbs, Mpz& out)
{
    mp_limb_t* w = mpz_limbs_write(out.get(), static_cast<mp_size_t>(limbs));
    std::fill(w, w + limbs, mp_limb_t{0});
    const mp_limb_t* xp = mpz_limbs_read(x.get());
    const std::size_t n = mpz_size(x.get());
    mp_limb_t carry = 0;
    for (std::size_t at = 0; at < n; at += limbs)
        carry += mpn_add(w, w, static_cast<mp_size_t>(limbs), xp + at, static_cast<mp_size_t>(std::min(limbs, n - at)));
    while (carry != 0) carry = mpn_add_1(w, w, static_cast<mp_size_t>(limbs), carry);
    mpz_limbs_finish(out.get(), static_cast<mp_size_t>(limbs));
}

}  // namespace

ReciprocalDivision::ReciprocalDivision(const Mpz& p, Mpz mu, std::size_t lambda)
    : p_(p), mu_(std::move(mu)), m_(bitsOf(p)), lambda_(lambda)
{
    if (m_ < keptFromBits) return;
    // top < 2^lambda and mu < 2^(lambda + 2): their product, exact; the remainder, below
    // 3 P < 2^(m + 2), below the modulus.
    muLimbs_ = keptLength(limbsFor(lambda_) + mpz_size(mu_.get()));
    pLimbs_ = keptLength(limbsFor(m_ + 2));
    mpz_setbit(modulus_.get(), limbBits * pLimbs_);
    mpz_sub_ui(modulus_.get(), modulus_.get(), 1);
}

Mpz ReciprocalDivision::reciprocalOf(const Mpz& p, std::size_t lambda)
{
    Mpz power, mu;
    mpz_setbit(power.get(), bitsOf(p) + lambda);
    mpz_tdiv_q(mu.get(), power.get(), p.get());
    return mu;
}

// With S = P^2 of m' bits and M = floor(2^(m' + L) / S) for its L quotient bits, 2^(m +
// lambda) / P = P M' / 2^s for s = m' + L - m - lambda and M' = 2^(m' + L) / S, less than
// 1 above M. Of M only its top bits count: with M = T 2^(s - m) + low, P T / 2^m is below
// P M' / 2^s by P low / 2^s + P (M' - M) / 2^s < 2 P / 2^m < 2, since s >= m for m' >= 2m -
// 1 and L > lambda + 1; its floor is at most two below the wanted one.
Mpz ReciprocalDivision::reciprocalFromSquare(const Mpz& p, std::size_t lambda, const ReciprocalDivision& square,
                                             unsigned threads)
{
    const std::size_t m = bitsOf(p);
    const std::size_t s = square.m_ + square.lambda_ - m - lambda;
    assert(square.lambda_ > lambda + 1 && s >= m);
    Mpz top;
    mpz_tdiv_q_2exp(top.get(), square.mu_.get(), s - m);
    Mpz mu = parallelMul(p, top, threads);
    mpz_tdiv_q_2exp(mu.get(), mu.get(), m);
    return mu;
}

const ReciprocalDivision::Kept& ReciprocalDivision::kept(unsigned threads) const
{
    const std::lock_guard<std::mutex> hold(making_);
    if (!kept_) {
        const NttRoad& road = nttBestRoad();
        kept_ = std::make_unique<Kept>(
            Kept{NttKept(mpz_limbs_read(mu_.get()), mpz_size(mu_.get()), muLimbs_, threads, road),
                 NttKept(mpz_limbs_read(p_.get()), mpz_size(p_.get()), pLimbs_, threads, road)});
    }
    return *kept_;
}

// The estimate q' = floor(floor(t / 2^(m - 1)) mu / 2^(lambda + 1)) is at most t / P and
// more than t / P - 2.5 with mu up to two below the floor, so q - 3 <= q' <= q, and at
// most three corrections follow.
void ReciprocalDivision::step(const Mpz& t, Mpz& q, Mpz& r, unsigned threads) const
{
    assert(bitsOf(t) <= m_ + lambda_ - 1);
    Mpz top;
    mpz_tdiv_q_2exp(top.get(), t.get(), m_ - 1);
    if (pLimbs_ == 0 || mpz_sgn(top.get()) == 0) {
        q = parallelMul(top, mu_, threads);
        top.release();
        mpz_tdiv_q_2exp(q.get(), q.get(), lambda_ + 1);
        const Mpz qp = parallelMul(q, p_, threads);
        mpz_sub(r.get(), t.get(), qp.get());
    } else {
        const Kept& k = kept(threads);
        nttMulMod(mpz_limbs_write(q.get(), static_cast<mp_size_t>(muLimbs_)), mpz_limbs_read(top.get()), mpz_size(top.get()),
                  k.mu, threads);
        mpz_limbs_finish(q.get(), static_cast<mp_size_t>(muLimbs_));
        top.release();
        mpz_tdiv_q_2exp(q.get(), q.get(), lambda_ + 1);
        // r = t - q' P mod 2^N - 1, which it is below.
        Mpz folded, qp;
        fold(q, pLimbs_, folded);
        if (mpz_sgn(folded.get()) != 0) {
            nttMulMod(mpz_limbs_write(qp.get(), static_cast<mp_size_t>(pLimbs_)), mpz_limbs_read(folded.get()),
                      mpz_size(folded.get()), k.p, threads);
            mpz_limbs_finish(qp.get(), static_cast<mp_size_t>(pLimbs_));
        }
        fold(t, pLimbs_, folded);
        mpz_sub(r.get(), folded.get(), qp.get());
        if (mpz_sgn(r.get()) < 0) mpz_add(r.get(), r.get(), modulus_.get());
        if (mpz_cmp(r.get(), modulus_.get()) >= 0) mpz_sub(r.get(), r.get(), modulus_.get());
    }
    for (int fix = 0; mpz_cmp(r.get(), p_.get()) >= 0; ++fix) {
        assert(fix < 3);
        mpz_sub(r.get(), r.get(), p_.get());
        mpz_add_ui(q.get(), q.get(), 1);
    }
}

}  // namespace Module1
