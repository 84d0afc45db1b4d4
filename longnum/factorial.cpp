#include "longnum/factorial.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <memory>
#include <thread>
#include <vector>

#include "worker.h"
#include "longnum/decimal.h"
#include "longnum/mpz.h"
#include "longnum/parallel_mul.h"

namespace Module1 {
namespace {

// Below this n one thread and GNU MP's own factorial are quickest.
constexpr std::int32_t splitFrom = 20000;
// The fewest factors worth a part of their own, when the caller leaves the parts to us.
constexpr std::int32_t factorsPerPart = 66000;
// From this many parts on, ranges multiplied at once beat GNU MP's factorial on one.
constexpr unsigned splitProductFrom = 8;

// lgamma_r, not lgamma: lgamma sets the process's signgam, which threads side by side, and
// the program itself, would write at once.
double log2Factorial(std::int64_t n)
{
    int sign = 0;
    return ::lgamma_r(static_cast<double>(n) + 1.0, &sign) / std::log(2.0);
}

// The product of the words first..last - 1, halves multiplied by halves, so that the
// multiplications are of numbers of like size.
void wordProduct(const std::vector<mp_limb_t>& words, std::size_t first, std::size_t last, Mpz& out)
{
    if (last - first <= 8) {
        mpz_set_ui(out.get(), 1);
        for (std::size_t i = first; i < last; ++i) mpz_mul_ui(out.get(), out.get(), words[i]);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    Mpz high;
    wordProduct(words, first, middle, out);
    wordProduct(words, middle, last, high);
    mpz_mul(out.get(), out.get(), high.get());
}

// first..last multiplied without their factors 2 and 5, which are added to twos and
// fives.
void rangeProduct(std::int64_t first, std::int64_t last, Mpz& out, std::int64_t& twos, std::int64_t& fives)
{
    std::vector<mp_limb_t> words;
    mp_limb_t word = 1;
    for (std::int64_t k = first; k <= last; ++k) {
        const int zeros = std::countr_zero(static_cast<std::uint64_t>(k));
        twos += zeros;
        mp_limb_t odd = static_cast<mp_limb_t>(k) >> zeros;
        while (odd % 5 == 0) {
            odd /= 5;
            ++fives;
        }
        if (word > ~mp_limb_t{0} / odd) {
            words.push_back(word);
            word = 1;
        }
        word *= odd;
    }
    words.push_back(word);
    wordProduct(words, 0, words.size(), out);
}

// How many zeros n! ends in: its factors 5 (Legendre), each met by one of its more
// numerous factors 2.
std::int64_t trailingZeros(std::int64_t n)
{
    std::int64_t fives = 0;
    for (std::int64_t p = 5; p <= n; p *= 5) fives += n / p;
    return fives;
}

// n! / 10^trailingZeros(n) for a large n, so that neither the product nor its digits
// carry the zeros: ranges of like weight multiplied on every part at once, each without
// its factors 2 and 5, then the ranges' products multiplied pairwise, each level's pairs
// at once on their share of the parts, and last the factors 2 that the zeros leave.
Mpz splitFactorial(std::int64_t n, unsigned parts, Progress* progress, std::int64_t unitsOfProduct)
{
    const std::size_t ranges = std::max<std::size_t>(2, 4 * std::size_t{parts});
    // Range i ends where log2 of the product so far reaches (i + 1) / ranges of log2 n!.
    std::vector<std::int64_t> ends(ranges);
    const double whole = log2Factorial(n);
    std::int64_t from = 1;
    for (std::size_t i = 0; i < ranges; ++i) {
        const double target = whole * static_cast<double>(i + 1) / static_cast<double>(ranges);
        std::int64_t lo = from, hi = n;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (log2Factorial(mid) < target) lo = mid + 1;
            else hi = mid;
        }
        ends[i] = i + 1 == ranges ? n : std::max(lo, from);
        from = ends[i];
    }

    // Each range multiplied, and each pair of products, moves the bar alike.
    const std::int64_t unitsEach = unitsOfProduct / static_cast<std::int64_t>(2 * ranges - 1);
    std::vector<Mpz> products(ranges);
    std::vector<std::int64_t> twos(ranges, 0), fives(ranges, 0);
    pulled(parts, ranges, [&](std::size_t i) {
        if (progress != nullptr) progress->check();
        const std::int64_t first = i == 0 ? 2 : ends[i - 1] + 1;
        rangeProduct(first, ends[i], products[i], twos[i], fives[i]);
        if (progress != nullptr) progress->add(unitsEach);
    });

    for (std::size_t step = 1; step < ranges; step *= 2) {
        const std::size_t pairs = (ranges - step + 2 * step - 1) / (2 * step);
        // As many pairs at once as there are parts; when there are fewer, the budget is
        // divided among them, the first ones taking what is left over, down to the top
        // product on every part.
        const unsigned at = static_cast<unsigned>(std::min<std::size_t>(pairs, parts));
        pulled(at, pairs, [&](std::size_t pair) {
            const std::size_t i = 2 * step * pair;
            const unsigned each = static_cast<unsigned>(parts / at + (pair < parts % at));
            if (progress != nullptr) progress->check();
            products[i] = parallelMul(products[i], products[i + step], each);
            products[i + step].release();
            if (progress != nullptr) progress->add(unitsEach);
        });
    }
    if (progress != nullptr) progress->check();
    std::int64_t allTwos = 0, allFives = 0;
    for (std::size_t i = 0; i < ranges; ++i) allTwos += twos[i], allFives += fives[i];
    assert(allFives == trailingZeros(n) && allTwos >= allFives);
    mpz_mul_2exp(products[0].get(), products[0].get(), static_cast<mp_bitcnt_t>(allTwos - allFives));
    return std::move(products[0]);
}

}  // namespace

std::string factorialText(std::int32_t n, Progress* progress, unsigned parts)
{
    // A part for every factorsPerPart factors at the most: more of them than that only add
    // the memory of their work to a computation that is already short.
    if (parts == 0) parts = n < splitFrom ? 1 : std::min(machineParts(), std::max(4u, static_cast<unsigned>(n / factorsPerPart)));
    parts = std::min(parts, machineParts());  // more threads than cores only wait on each other
    // On fewer cores GNU MP's own factorial, on one of them, is quicker than ranges.
    const bool splitProduct = parts >= splitProductFrom;
    // The bar: the product of the ranges weighs about a third of the digits' work.
    std::int64_t digits = static_cast<std::int64_t>(log2Factorial(std::max(n, 1)) * std::log10(2.0)) + 1;
    // A split product leaves out the trailing zeros, which the text gets as they are.
    const std::int64_t zeros = splitProduct ? trailingZeros(n) : 0;
    digits -= zeros;
    const std::int64_t unitsOfProduct = splitProduct ? 3 * digits : 0;
    if (progress != nullptr) progress->setTotal(unitsOfProduct);
    if (parts == 1) {
        Mpz f;
        mpz_fac_ui(f.get(), static_cast<unsigned long>(std::max(n, 0)));
        if (progress != nullptr) progress->check();
        return decimalText(std::move(f), 1, progress);
    }
    // The powers of ten need only the length of n!, so they are computed while it is.
    std::optional<DecimalConverter> converter;
    Worker powers([&] { converter.emplace(static_cast<std::size_t>(digits), parts, progress); });
    Mpz f;
    // The product on the parts that the powers' preparation leaves: it takes about log2
    // of them, a few of the eight and more that a split product has.
    if (splitProduct)
        f = splitFactorial(n, parts - DecimalConverter::preparingThreads(parts), progress, unitsOfProduct);
    else
        mpz_fac_ui(f.get(), static_cast<unsigned long>(std::max(n, 0)));
    powers.join();
    if (progress != nullptr) progress->check();
    return converter->text(std::move(f), static_cast<std::size_t>(zeros));
}

}  // namespace Module1
