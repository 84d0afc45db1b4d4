#pragma once
// The product of two long numbers by number-theoretic transforms of their 32-bit halves,
// over three primes below 2^30 joined by the Chinese remainder theorem. Each transform
// passes over memory twice, in pieces that fit the cache and that the threads share;
// where the processor has AVX2 it works on eight values at once. It is for the largest
// products, where GNU MP's mpn_mul spends most of its time waiting on memory.
#include <gmp.h>

#include <cstddef>
#include <memory>

#include "longnum/ntt_road.h"

namespace Module1 {

// The longest product it makes: na + nb limbs at most, the transforms' greatest length
// being 2^23 values.
inline constexpr std::size_t nttMostLimbs = std::size_t{1} << 22;

// How many values the transforms of a product of na + nb limbs hold: the least power of
// two that takes its coefficients, two to a limb, and 64 at the least.
std::size_t nttLength(std::size_t na, std::size_t nb);

// rp[0, na + nb) = a[0, na) * b[0, nb), na >= nb >= 1, na + nb <= nttMostLimbs, on up to
// 'threads' threads; rp overlaps neither. a and b may be the same number (a square, whose
// transform is made once).
void nttMul(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const mp_limb_t* b, std::size_t nb, unsigned threads);

// The same, by the road given: the processor's best is the one above.
void nttMul(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const mp_limb_t* b, std::size_t nb, unsigned threads,
            const NttRoad& road);

// A number's transforms, made once for many products by it (a divisor's, say): those
// of its halves at the length of products mod 2^(64 limbs) - 1, in every prime. Only
// read by the products, which may share it across threads.
class NttKept {
public:
    // b[0, nb), nb <= limbs, limbs a power of two from 32 to nttMostLimbs, on up to
    // 'threads' threads, for products by the road given.
    NttKept(const mp_limb_t* b, std::size_t nb, std::size_t limbs, unsigned threads, const NttRoad& road);
    ~NttKept();
    NttKept(NttKept&&) noexcept;
    NttKept& operator=(NttKept&&) noexcept;

private:
    friend void nttMulMod(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const NttKept& b, unsigned threads);
    struct Transforms;
    std::unique_ptr<Transforms> t_;
};

// rp[0, limbs) = a[0, na) b mod 2^(64 limbs) - 1, for b's kept transforms and 1 <= na
// <= limbs, on up to 'threads' threads; rp overlaps not a. The product itself, zeros
// above it, where na + nb <= limbs; otherwise the residue, where 2^(64 limbs) - 1 may
// stand for 0.
void nttMulMod(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const NttKept& b, unsigned threads);

// The best road this processor has.
const NttRoad& nttBestRoad();

}  // namespace Module1
