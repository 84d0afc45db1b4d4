#include "longnum/factorial.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "base/worker.h"
#include "longnum/decimal.h"
#include "longnum/mpz.h"
#include "base/pulled.h"
#include "longnum/parallel_mul.h"

namespace Module1 {
namespace {

// Below this n one thread is quickest.
constexpr std::int32_t splitFrom = 20000;
// The fewest factors worth a part of their own, when the caller leaves the parts to us.
constexpr std::int32_t factorsPerPart = 66000;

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
        // By limbs: a word is a limb, which may be wider than the unsigned long of
        // mpz_mul_ui (64-bit limbs in WebAssembly). Each word adds one limb at the most.
        mp_limb_t* limbs = mpz_limbs_write(out.get(), static_cast<mp_size_t>(last - first + 1));
        mp_size_t size = 1;
        limbs[0] = 1;
        for (std::size_t i = first; i < last; ++i) {
            const mp_limb_t carry = mpn_mul_1(limbs, limbs, size, words[i]);
            if (carry != 0) limbs[size++] = carry;
        }
        mpz_limbs_finish(out.get(), size);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    Mpz high;
    wordProduct(words, first, middle, out);
    wordProduct(words, middle, last, high);
    mpz_mul(out.get(), out.get(), high.get());
}

// The exponent of the prime p in n! (Legendre): the sum of n / p^i.
std::int64_t exponentIn(std::int64_t n, std::int64_t p)
{
    std::int64_t e = 0;
    for (std::int64_t q = n / p; q > 0; q /= p) e += q;
    return e;
}

// How many zeros n! ends in: its factors 5, each met by one of its more numerous 2s.
std::int64_t trailingZeros(std::int64_t n) { return exponentIn(n, 5); }

// The primes up to n with their exponents in n! / 10^trailingZeros(n): 2 with those the
// zeros leave, none of 5, and every other with its own, into the words of A_k, the
// product of the primes whose exponent has bit k set: words[k], of primes multiplied in
// a limb while they fit.
std::vector<std::vector<mp_limb_t>> exponentWords(std::int64_t n)
{
    std::vector<std::vector<mp_limb_t>> words;
    std::vector<mp_limb_t> word;
    const auto add = [&](std::int64_t p, std::int64_t e) {
        for (std::size_t k = 0; e != 0; ++k, e >>= 1) {
            if ((e & 1) == 0) continue;
            if (k >= words.size()) {
                words.resize(k + 1);
                word.resize(k + 1, 1);
            }
            if (word[k] > ~mp_limb_t{0} / static_cast<mp_limb_t>(p)) {
                words[k].push_back(word[k]);
                word[k] = 1;
            }
            word[k] *= static_cast<mp_limb_t>(p);
        }
    };
    add(2, exponentIn(n, 2) - trailingZeros(n));
    std::vector<bool> composite(static_cast<std::size_t>((n + 1) / 2));  // of 2 i + 1
    for (std::int64_t p = 3; p * p <= n; p += 2)
        if (!composite[static_cast<std::size_t>(p / 2)])
            for (std::int64_t m = p * p; m <= n; m += 2 * p) composite[static_cast<std::size_t>(m / 2)] = true;
    for (std::int64_t p = 3; p <= n; p += 2)
        if (!composite[static_cast<std::size_t>(p / 2)] && p != 5) add(p, exponentIn(n, p));
    for (std::size_t k = 0; k < words.size(); ++k) words[k].push_back(word[k]);
    return words;
}

// Each A_k from its words on every part at once: pieces of like count, at most four a
// part, each multiplied on its own, then each A_k's pieces pairwise, a level's pairs of
// every k at once, each on its share of the parts.
std::vector<Mpz> exponentProducts(const std::vector<std::vector<mp_limb_t>>& words, unsigned parts, Progress* progress)
{
    std::size_t total = 0;
    for (const auto& w : words) total += w.size();
    const std::size_t pieceWords = std::max<std::size_t>(256, total / (4 * std::size_t{parts}) + 1);
    struct Piece {
        std::size_t k, first, last;
    };
    std::vector<Piece> pieces;
    std::vector<std::vector<std::size_t>> piecesOf(words.size());
    for (std::size_t k = 0; k < words.size(); ++k)
        for (std::size_t first = 0; first < words[k].size(); first += pieceWords) {
            piecesOf[k].push_back(pieces.size());
            pieces.push_back({k, first, std::min(words[k].size(), first + pieceWords)});
        }
    std::vector<Mpz> products(pieces.size());
    pulled(parts, pieces.size(), [&](std::size_t i) {
        if (progress != nullptr) progress->check();
        wordProduct(words[pieces[i].k], pieces[i].first, pieces[i].last, products[i]);
    });
    for (std::size_t step = 1;; step *= 2) {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (const auto& own : piecesOf)
            for (std::size_t i = 0; i + step < own.size(); i += 2 * step) pairs.emplace_back(own[i], own[i + step]);
        if (pairs.empty()) break;
        const unsigned at = static_cast<unsigned>(std::min<std::size_t>(pairs.size(), parts));
        pulled(at, pairs.size(), [&](std::size_t j) {
            if (progress != nullptr) progress->check();
            const unsigned each = static_cast<unsigned>(parts / at + (j < parts % at));
            Mpz& first = products[pairs[j].first];
            first = parallelMul(first, products[pairs[j].second], each);
            products[pairs[j].second].release();
        });
    }
    std::vector<Mpz> a(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) a[k] = std::move(products[piecesOf[k].front()]);
    return a;
}

// n! / 10^trailingZeros(n) from its primes. n! = 2^e2 3^e3 5^e5 7^e7 ..., and the zeros
// take trailingZeros(n) = e5 of the 2s and all the 5s. With A_k the product of the
// primes whose exponent, so taken, has bit k set, the number is the product of the
// A_k^(2^k), that is A_0 (A_1 (A_2 (...)^2)^2)^2 (by induction on the highest bit: with
// x the product for the exponents' bits above k, A_k x^2 is that for the bits from k).
// The chain ends in a square of half the number, where a tree of factors ends in a
// product of two halves, and each prime is multiplied in once for each bit of its
// exponent rather than each factor once. Each step runs on all the parts; its last steps
// hold nearly all its work, and move the bar by the bits they make. Once 'freed' is set,
// the chain's steps take 'more' parts besides.
Mpz primeFactorial(std::int64_t n, unsigned parts, Progress* progress, std::int64_t unitsOfProduct,
                   const std::atomic<bool>* freed = nullptr, unsigned more = 0)
{
    std::vector<Mpz> a = exponentProducts(exponentWords(n), parts, progress);
    const std::int64_t unitsOfPrimes = unitsOfProduct / 4, unitsOfChain = unitsOfProduct - unitsOfPrimes;
    if (progress != nullptr) progress->add(unitsOfPrimes);
    const double wholeBits = std::max(1.0, log2Factorial(n));
    std::int64_t chainDone = 0;
    Mpz x;
    mpz_set_ui(x.get(), 1);
    for (std::size_t k = a.size(); k-- > 0;) {
        if (progress != nullptr) progress->check();
        const unsigned now = parts + (freed != nullptr && freed->load() ? more : 0);
        if (mpz_cmp_ui(x.get(), 1) != 0) x = parallelMul(x, x, now);
        x = parallelMul(x, a[k], now);
        a[k].release();
        const auto reached = std::min(unitsOfChain, static_cast<std::int64_t>(static_cast<double>(unitsOfChain) * static_cast<double>(bitsOf(x)) / wholeBits));
        if (progress != nullptr && reached > chainDone) progress->add(reached - chainDone);
        chainDone = std::max(chainDone, reached);
    }
    if (progress != nullptr) progress->add(unitsOfChain - chainDone);
    return x;
}

}  // namespace

std::string factorialText(std::int32_t n, Progress* progress, unsigned parts)
{
    // A part for every factorsPerPart factors at the most: more of them than that only add
    // the memory of their work to a computation that is already short.
    if (parts == 0) parts = n < splitFrom ? 1 : std::min(machineParts(), std::max(4u, static_cast<unsigned>(n / factorsPerPart)));
    parts = std::min(parts, machineParts());  // more threads than cores only wait on each other
    n = std::max(n, 0);
    // The product leaves out the trailing zeros, which the text gets as they are. On the
    // bar it weighs about a third of the digits' work.
    const std::int64_t zeros = trailingZeros(n);
    const std::int64_t digits = static_cast<std::int64_t>(log2Factorial(n) * std::log10(2.0)) + 1 - zeros;
    const std::int64_t unitsOfProduct = 3 * digits;
    if (progress != nullptr) progress->setTotal(unitsOfProduct);
    // The converter first, so that the bar's whole is known before it moves.
    DecimalConverter converter(static_cast<std::size_t>(digits), parts, progress);
    if (parts == 1) {
        Mpz f = primeFactorial(n, 1, progress, unitsOfProduct);
        return converter.text(std::move(f), static_cast<std::size_t>(zeros));
    }
    // The powers of ten need only the length of n!, so they are computed while it is, on
    // the parts that the product leaves; where they are done first, the product's last
    // and longest steps take those parts too (ARCHITECTURE.md, "Measured choices").
    const unsigned preparing = DecimalConverter::preparingThreads(parts);
    std::atomic<bool> prepared{false};
    Worker powers([&] {
        converter.prepare();
        prepared = true;
    });
    Mpz f = primeFactorial(n, parts - preparing, progress, unitsOfProduct, &prepared, preparing);
    powers.join();
    if (progress != nullptr) progress->check();
    return converter.text(std::move(f), static_cast<std::size_t>(zeros));
}

}  // namespace Module1
