#include "longnum/parallel_mul.h"

#include <algorithm>

#include "core/worker.h"

namespace Module1 {
namespace {

// Below this many bits a product is too quick to be worth a thread.
constexpr std::size_t splitBits = std::size_t{1} << 22;

}  // namespace

Mpz parallelMul(Mpz a, Mpz b, unsigned threads)
{
    const std::size_t bits = std::max(mpz_sizeinbase(a.get(), 2), mpz_sizeinbase(b.get(), 2));
    Mpz out;
    if (threads < 3 || bits < splitBits) {
        mpz_mul(out.get(), a.get(), b.get());
        return out;
    }
    // a = a1 2^s + a0 and b = b1 2^s + b0, cut at a whole limb.
    const std::size_t s = (bits / 2 + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS * GMP_NUMB_BITS;
    Mpz a0, a1, b0, b1, sumA, sumB;
    mpz_tdiv_r_2exp(a0.get(), a.get(), s);
    mpz_tdiv_q_2exp(a1.get(), a.get(), s);
    a.release();
    mpz_tdiv_r_2exp(b0.get(), b.get(), s);
    mpz_tdiv_q_2exp(b1.get(), b.get(), s);
    b.release();
    mpz_add(sumA.get(), a0.get(), a1.get());
    mpz_add(sumB.get(), b0.get(), b1.get());

    Mpz low, high;
    const unsigned each = threads / 3;
    Worker lowThread([&] { low = parallelMul(std::move(a0), std::move(b0), each); });
    Worker highThread([&] { high = parallelMul(std::move(a1), std::move(b1), each); });
    Mpz middle = parallelMul(std::move(sumA), std::move(sumB), threads - 2 * each);
    lowThread.join();
    highThread.join();

    // a b = high 2^2s + (middle - high - low) 2^s + low
    mpz_sub(middle.get(), middle.get(), high.get());
    mpz_sub(middle.get(), middle.get(), low.get());
    mpz_mul_2exp(out.get(), high.get(), 2 * s);
    high.release();
    mpz_add(out.get(), out.get(), low.get());
    low.release();
    mpz_mul_2exp(middle.get(), middle.get(), s);
    mpz_add(out.get(), out.get(), middle.get());
    return out;
}

}  // namespace Module1
