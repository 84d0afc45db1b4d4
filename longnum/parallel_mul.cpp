#include "longnum/parallel_mul.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "worker.h"

namespace Module1 {
namespace {

// Below this many bits a product is too quick to be worth a thread.
constexpr std::size_t splitBits = std::size_t{1} << 22;

// A cut at about half of n bits, in whole limbs.
std::size_t halfCut(std::size_t n) { return (n / 2 + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS; }

// A number's halves are read where its limbs lie, not copied out: at the top of a
// factorial each copy is a pass over some tens of MiB on one thread while the others wait.
struct Limbs {
    mpz_t view;
    // x's limbs from..to - 1 (to past the end: all the rest) as a number of its own,
    // valid while x is unchanged, to be read only (mpz_roinit_n takes its top zero limbs
    // off).
    Limbs(mpz_srcptr x, std::size_t from, std::size_t to = SIZE_MAX)
    {
        const mp_limb_t* limbs = mpz_limbs_read(x);
        to = std::min(to, mpz_size(x));
        from = std::min(from, to);
        mpz_roinit_n(view, limbs + from, static_cast<mp_size_t>(to - from));
    }
    mpz_srcptr get() const { return view; }
};

// Room for a number of 'size' limbs in out, zero, to be filled by copyAt and addAt and
// closed by mpz_limbs_finish.
mp_limb_t* zeroLimbs(Mpz& out, std::size_t size)
{
    mp_limb_t* limbs = mpz_limbs_write(out.get(), static_cast<mp_size_t>(size));
    std::fill_n(limbs, size, mp_limb_t{0});
    return limbs;
}

// x B^s into zero limbs.
void copyAt(mp_limb_t* limbs, mpz_srcptr x, std::size_t s) { std::copy_n(mpz_limbs_read(x), mpz_size(x), limbs + s); }

// Adds x B^s to the number of 'size' limbs there, which the sum still fits.
void addAt(mp_limb_t* limbs, std::size_t size, mpz_srcptr x, std::size_t s)
{
    if (mpz_size(x) == 0) return;
    [[maybe_unused]] const mp_limb_t carry =
        mpn_add(limbs + s, limbs + s, static_cast<mp_size_t>(size - s), mpz_limbs_read(x), static_cast<mp_size_t>(mpz_size(x)));
    assert(carry == 0);
}

Mpz multiply(mpz_srcptr a, mpz_srcptr b, unsigned threads);

// a b with a at least twice b's size: a = a1 B^s + a0, a b = (a1 b) B^s + a0 b.
Mpz halvesTimes(mpz_srcptr a, mpz_srcptr b, unsigned threads)
{
    const std::size_t s = halfCut(mpz_sizeinbase(a, 2));
    const Limbs a0(a, 0, s), a1(a, s);
    Mpz low, high;
    const unsigned half = threads / 2;
    Worker other([&] { low = multiply(a0.get(), b, half); });
    high = multiply(a1.get(), b, threads - half);
    other.join();
    // low and high B^s overlap: low is copied, high added to it.
    Mpz out;
    const std::size_t size = mpz_size(a) + mpz_size(b);
    mp_limb_t* limbs = zeroLimbs(out, size);
    copyAt(limbs, low.get(), 0);
    addAt(limbs, size, high.get(), s);
    mpz_limbs_finish(out.get(), static_cast<mp_size_t>(size));
    return out;
}

Mpz multiply(mpz_srcptr a, mpz_srcptr b, unsigned threads)
{
    const std::size_t bitsA = mpz_sizeinbase(a, 2), bitsB = mpz_sizeinbase(b, 2);
    Mpz out;
    if (threads < 2 || std::max(bitsA, bitsB) < splitBits) {
        mpz_mul(out.get(), a, b);
        return out;
    }
    if (bitsA >= 2 * bitsB) return halvesTimes(a, b, threads);
    if (bitsB >= 2 * bitsA) return halvesTimes(b, a, threads);
    // a = a1 B^s + a0 and b = b1 B^s + b0.
    const std::size_t s = halfCut(std::max(bitsA, bitsB));
    const Limbs a0(a, 0, s), a1(a, s), b0(b, 0, s), b1(b, s);
    Mpz sumA, sumB;
    mpz_add(sumA.get(), a0.get(), a1.get());
    mpz_add(sumB.get(), b0.get(), b1.get());

    // Three thirds of the budget; two threads run the low product beside the high one,
    // then the middle.
    Mpz low, high, middle;
    const unsigned third = threads / 3;
    if (third == 0) {
        Worker lowThread([&] { mpz_mul(low.get(), a0.get(), b0.get()); });
        mpz_mul(high.get(), a1.get(), b1.get());
        lowThread.join();
        mpz_mul(middle.get(), sumA.get(), sumB.get());
    } else {
        Worker lowThread([&] { low = multiply(a0.get(), b0.get(), third); });
        Worker highThread([&] { high = multiply(a1.get(), b1.get(), third); });
        middle = multiply(sumA.get(), sumB.get(), threads - 2 * third);
        lowThread.join();
        highThread.join();
    }
    sumA.release(), sumB.release();

    // a b = high B^2s + (middle - high - low) B^s + low; low < B^2s, so that low and
    // high B^2s side by side are a copy of each, and the middle is added to them.
    mpz_sub(middle.get(), middle.get(), high.get());
    mpz_sub(middle.get(), middle.get(), low.get());
    const std::size_t size = mpz_size(a) + mpz_size(b);
    mp_limb_t* limbs = zeroLimbs(out, size);
    copyAt(limbs, low.get(), 0);
    copyAt(limbs, high.get(), 2 * s);
    low.release(), high.release();
    addAt(limbs, size, middle.get(), s);
    mpz_limbs_finish(out.get(), static_cast<mp_size_t>(size));
    return out;
}

}  // namespace

Mpz parallelMul(const Mpz& a, const Mpz& b, unsigned threads) { return multiply(a.get(), b.get(), threads); }

}  // namespace Module1
