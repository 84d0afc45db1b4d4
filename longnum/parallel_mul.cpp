#include "longnum/parallel_mul.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/worker.h"
#include "longnum/ntt.h"

namespace Module1 {
namespace {

// Below this many bits a product is too quick to be worth a thread.
constexpr std::size_t splitBits = std::size_t{1} << 20;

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

// A product put together from its parts at their limbs: each x B^s copied where no part
// before it lies, or added in place where one does, with no shifted copy of either.
class Joined {
public:
    // Room for the product of a and b, zero.
    Joined(mpz_srcptr a, mpz_srcptr b)
        : size_(mpz_size(a) + mpz_size(b)), limbs_(mpz_limbs_write(out_.get(), static_cast<mp_size_t>(size_)))
    {
        std::fill_n(limbs_, size_, mp_limb_t{0});
    }
    void copy(mpz_srcptr x, std::size_t s) { std::copy_n(mpz_limbs_read(x), mpz_size(x), limbs_ + s); }
    // The sum still fits: the parts add up to the product.
    void add(mpz_srcptr x, std::size_t s)
    {
        if (mpz_size(x) == 0) return;
        [[maybe_unused]] const mp_limb_t carry = mpn_add(limbs_ + s, limbs_ + s, static_cast<mp_size_t>(size_ - s),
                                                         mpz_limbs_read(x), static_cast<mp_size_t>(mpz_size(x)));
        assert(carry == 0);
    }
    Mpz done()
    {
        mpz_limbs_finish(out_.get(), static_cast<mp_size_t>(size_));
        return std::move(out_);
    }

private:
    Mpz out_;
    std::size_t size_;
    mp_limb_t* limbs_;
};

Mpz multiply(mpz_srcptr a, mpz_srcptr b, unsigned threads);

// Whether a and b are one number read twice, a square: GNU MP squares, at about two
// thirds of a product's cost, where both factors' limbs are the same.
bool sameNumber(mpz_srcptr a, mpz_srcptr b) { return mpz_limbs_read(a) == mpz_limbs_read(b) && mpz_size(a) == mpz_size(b); }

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
    Joined out(a, b);
    out.copy(low.get(), 0);
    out.add(high.get(), s);
    return out.done();
}

// x = x2 B^2s + x1 B^s + x0 at the points 0, 1, -1, -2 and infinity: x0, x0 + x1 + x2,
// x0 - x1 + x2, x0 - 2 x1 + 4 x2 and x2.
struct ThirdsAt {
    Limbs x0, x1, x2;
    Mpz one, minusOne, minusTwo;
    ThirdsAt(mpz_srcptr x, std::size_t s) : x0(x, 0, s), x1(x, s, 2 * s), x2(x, 2 * s)
    {
        mpz_add(minusOne.get(), x0.get(), x2.get());
        mpz_add(one.get(), minusOne.get(), x1.get());
        mpz_sub(minusOne.get(), minusOne.get(), x1.get());
        mpz_add(minusTwo.get(), minusOne.get(), x2.get());
        mpz_mul_2exp(minusTwo.get(), minusTwo.get(), 1);
        mpz_sub(minusTwo.get(), minusTwo.get(), x0.get());
    }
};

// Toom-3 for 5 to 8 threads: five products of a third of the size side by side, where
// Karatsuba's three of half the size, on two threads each at the most, would take two
// rounds. a and b are split at s limbs into thirds, taken as polynomials in B^s whose
// product is found from its values at 0, 1, -1, -2 and infinity (Bodrato's sequence of
// exact divisions by 2 and 3). Every coefficient c0..c4 of the product is a sum of
// products of thirds, so none is negative, and the result is their sum at their limbs.
Mpz thirdsTimes(mpz_srcptr a, mpz_srcptr b, std::size_t s, unsigned threads)
{
    const ThirdsAt x(a, s);
    const std::unique_ptr<const ThirdsAt> other = sameNumber(a, b) ? nullptr : std::make_unique<const ThirdsAt>(b, s);
    const ThirdsAt& y = other ? *other : x;  // a square's values are squared
    Mpz w[5];
    {
        const std::pair<mpz_srcptr, mpz_srcptr> at[5] = {{x.x0.get(), y.x0.get()},
                                                         {x.one.get(), y.one.get()},
                                                         {x.minusOne.get(), y.minusOne.get()},
                                                         {x.minusTwo.get(), y.minusTwo.get()},
                                                         {x.x2.get(), y.x2.get()}};
        std::vector<std::unique_ptr<Worker>> others;
        for (unsigned i = 1; i < 5; ++i) {
            const unsigned share = threads / 5 + (i < threads % 5);
            others.push_back(std::make_unique<Worker>([&, i, share] { w[i] = multiply(at[i].first, at[i].second, share); }));
        }
        w[0] = multiply(at[0].first, at[0].second, threads / 5);
        for (const auto& o : others) o->join();
    }
    // w holds r(0), r(1), r(-1), r(-2) and r(infinity), the product's values; each step
    // below is exact, as the comments' values are whole numbers.
    Mpz &c0 = w[0], &c1 = w[1], &c2 = w[2], &c3 = w[3], &c4 = w[4];
    mpz_sub(c3.get(), c3.get(), c1.get());
    mpz_divexact_ui(c3.get(), c3.get(), 3);  // (r(-2) - r(1)) / 3
    mpz_sub(c1.get(), c1.get(), c2.get());
    mpz_tdiv_q_2exp(c1.get(), c1.get(), 1);  // (r(1) - r(-1)) / 2 = c1 + c3
    mpz_sub(c2.get(), c2.get(), c0.get());   // r(-1) - r(0) = c2 + c4 - c1 - c3
    mpz_sub(c3.get(), c2.get(), c3.get());
    mpz_tdiv_q_2exp(c3.get(), c3.get(), 1);
    mpz_addmul_ui(c3.get(), c4.get(), 2);    // c3
    mpz_add(c2.get(), c2.get(), c1.get());
    mpz_sub(c2.get(), c2.get(), c4.get());   // c2
    mpz_sub(c1.get(), c1.get(), c3.get());   // c1
    assert(mpz_sgn(c1.get()) >= 0 && mpz_sgn(c2.get()) >= 0 && mpz_sgn(c3.get()) >= 0);

    // c0 < B^2s and c4 B^4s side by side are copies; the rest is added at its limb.
    Joined out(a, b);
    out.copy(c0.get(), 0);
    out.copy(c4.get(), 4 * s);
    out.add(c1.get(), s);
    out.add(c2.get(), 2 * s);
    out.add(c3.get(), 3 * s);
    return out.done();
}

// From this many limbs in the smaller factor the transforms beat GNU MP's product where
// their length is mostly filled, at 7/10 of it or more; from fillingLimbs in all, at any
// fill (bench/ntt-vs-gmp). Between the two, a product on threads splits, and its parts
// may take the transforms; on one it is GNU MP's.
constexpr std::size_t transformLimbs = 2048, fillingLimbs = 262144;

bool byTransforms(mpz_srcptr a, mpz_srcptr b)
{
    const std::size_t na = mpz_size(a), nb = mpz_size(b);
    if (std::min(na, nb) < transformLimbs || na + nb > nttMostLimbs) return false;
    return na + nb >= fillingLimbs || 10 * 2 * (na + nb) >= 7 * nttLength(na, nb);
}

// The product by the transforms, on all the threads: they share each pass.
Mpz transformed(mpz_srcptr a, mpz_srcptr b, unsigned threads)
{
    if (mpz_size(a) < mpz_size(b)) std::swap(a, b);
    const std::size_t na = mpz_size(a), nb = mpz_size(b);
    const mp_size_t size = static_cast<mp_size_t>(na + nb);
    Mpz out;
    nttMul(mpz_limbs_write(out.get(), size), mpz_limbs_read(a), na, mpz_limbs_read(b), nb, threads);
    mpz_limbs_finish(out.get(), (mpz_sgn(a) < 0) != (mpz_sgn(b) < 0) ? -size : size);
    return out;
}

Mpz multiply(mpz_srcptr a, mpz_srcptr b, unsigned threads)
{
    if (byTransforms(a, b)) return transformed(a, b, threads);
    const std::size_t bitsA = mpz_sizeinbase(a, 2), bitsB = mpz_sizeinbase(b, 2);
    Mpz out;
    if (threads < 2 || std::max(bitsA, bitsB) < splitBits) {
        mpz_mul(out.get(), a, b);
        return out;
    }
    // The splits read limbs, which hold sizes only: a product of a negative factor (one
    // of Toom-3's values) is that of the sizes, its sign set after.
    if (mpz_sgn(a) < 0 || mpz_sgn(b) < 0) {
        const Limbs sizeA(a, 0), sizeB(b, 0);  // a square's stay one number: the same limbs
        out = multiply(sizeA.get(), sizeB.get(), threads);
        if ((mpz_sgn(a) < 0) != (mpz_sgn(b) < 0)) mpz_neg(out.get(), out.get());
        return out;
    }
    if (bitsA >= 2 * bitsB) return halvesTimes(a, b, threads);
    if (bitsB >= 2 * bitsA) return halvesTimes(b, a, threads);
    if (threads >= 5 && threads <= 8 && 3 * std::min(bitsA, bitsB) >= 2 * std::max(bitsA, bitsB))
        return thirdsTimes(a, b, (std::max(bitsA, bitsB) / 3 + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS, threads);
    // a = a1 B^s + a0 and b = b1 B^s + b0.
    const std::size_t s = halfCut(std::max(bitsA, bitsB));
    const Limbs a0(a, 0, s), a1(a, s), b0(b, 0, s), b1(b, s);
    const bool square = sameNumber(a, b);
    Mpz sumA, sumB;
    mpz_add(sumA.get(), a0.get(), a1.get());
    if (!square) mpz_add(sumB.get(), b0.get(), b1.get());
    mpz_srcptr bSum = square ? sumA.get() : sumB.get();  // a square's middle is squared

    // Three thirds of the budget; two threads run the low product beside the high one,
    // then the middle.
    Mpz low, high, middle;
    const unsigned shares = threads / 3;
    if (shares == 0) {
        Worker lowThread([&] { mpz_mul(low.get(), a0.get(), b0.get()); });
        mpz_mul(high.get(), a1.get(), b1.get());
        lowThread.join();
        mpz_mul(middle.get(), sumA.get(), bSum);
    } else {
        Worker lowThread([&] { low = multiply(a0.get(), b0.get(), shares); });
        Worker highThread([&] { high = multiply(a1.get(), b1.get(), shares); });
        middle = multiply(sumA.get(), bSum, threads - 2 * shares);
        lowThread.join();
        highThread.join();
    }
    sumA.release(), sumB.release();

    // a b = high B^2s + (middle - high - low) B^s + low; low < B^2s, so that low and
    // high B^2s side by side are a copy of each, and the middle is added to them.
    mpz_sub(middle.get(), middle.get(), high.get());
    mpz_sub(middle.get(), middle.get(), low.get());
    Joined joined(a, b);
    joined.copy(low.get(), 0);
    joined.copy(high.get(), 2 * s);
    low.release(), high.release();
    joined.add(middle.get(), s);
    return joined.done();
}

}  // namespace

Mpz parallelMul(const Mpz& a, const Mpz& b, unsigned threads) { return multiply(a.get(), b.get(), threads); }

}  // namespace Module1
