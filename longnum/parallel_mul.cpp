#include "longnum/parallel_mul.h"

#include <algorithm>

#include "worker.h"

namespace Module1 {
namespace {

// Below this many bits a product is too quick to be worth a thread.
constexpr std::size_t splitBits = std::size_t{1} << 22;

// A cut of about half n bits, at a whole limb.
std::size_t halfCut(std::size_t n) { return (n / 2 + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS * GMP_NUMB_BITS; }

void splitAt(const Mpz& x, std::size_t s, Mpz& low, Mpz& high)
{
    mpz_tdiv_r_2exp(low.get(), x.get(), s);
    mpz_tdiv_q_2exp(high.get(), x.get(), s);
}

// a b with a at least twice b's size: a = a1 2^s + a0, a b = (a1 b) 2^s + a0 b.
Mpz halvesTimes(const Mpz& a, const Mpz& b, unsigned threads)
{
    const std::size_t s = halfCut(bitsOf(a));
    Mpz a0, a1;
    splitAt(a, s, a0, a1);
    Mpz low, high;
    const unsigned half = threads / 2;
    Worker other([&] { low = parallelMul(a0, b, half); });
    high = parallelMul(a1, b, threads - half);
    other.join();
    mpz_mul_2exp(high.get(), high.get(), s);
    mpz_add(high.get(), high.get(), low.get());
    return high;
}

}  // namespace

Mpz parallelMul(const Mpz& a, const Mpz& b, unsigned threads)
{
    const std::size_t bitsA = bitsOf(a), bitsB = bitsOf(b);
    Mpz out;
    if (threads < 2 || std::max(bitsA, bitsB) < splitBits) {
        mpz_mul(out.get(), a.get(), b.get());
        return out;
    }
    if (bitsA >= 2 * bitsB) return halvesTimes(a, b, threads);
    if (bitsB >= 2 * bitsA) return halvesTimes(b, a, threads);
    // a = a1 2^s + a0 and b = b1 2^s + b0, cut at a whole limb.
    const std::size_t s = halfCut(std::max(bitsA, bitsB));
    Mpz a0, a1, b0, b1, sumA, sumB;
    splitAt(a, s, a0, a1);
    splitAt(b, s, b0, b1);
    mpz_add(sumA.get(), a0.get(), a1.get());
    mpz_add(sumB.get(), b0.get(), b1.get());

    // Three thirds of the budget; two threads run the low product beside the high one,
    // then the middle.
    Mpz low, high, middle;
    const unsigned third = threads / 3;
    if (third == 0) {
        Worker lowThread([&] { mpz_mul(low.get(), a0.get(), b0.get()); });
        mpz_mul(high.get(), a1.get(), b1.get());
        a1.release(), b1.release();
        lowThread.join();
        a0.release(), b0.release();
        mpz_mul(middle.get(), sumA.get(), sumB.get());
    } else {
        Worker lowThread([&] { low = parallelMul(a0, b0, third); });
        Worker highThread([&] { high = parallelMul(a1, b1, third); });
        middle = parallelMul(sumA, sumB, threads - 2 * third);
        lowThread.join();
        highThread.join();
    }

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
