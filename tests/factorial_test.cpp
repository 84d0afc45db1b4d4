#include "longnum/factorial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "longnum/mpz.h"
#include "longnum/parallel_mul.h"
#include "longnum/sl.h"
#include "support/same_text.h"
#include "support/switches.h"

using namespace Module1;

namespace {

// n! the long way, as SL numbers: one factor and one decimal digit at a time.
std::string slowFactorial(int n)
{
    SL f{1};
    for (int m = 1; m <= n; ++m) mulSL(f, m, 0);
    std::string text;
    do text.insert(text.begin(), static_cast<char>('0' + divSL(f, 10)));
    while (!f.empty());
    return text;
}


}  // namespace

TEST(Factorial, KnownValues)
{
    const struct {
        std::int32_t n;
        const char* text;
    } cases[] = {
        {INT32_MIN, "1"}, {-5, "1"}, {0, "1"}, {1, "1"}, {2, "2"}, {10, "3628800"},
        {20, "2432902008176640000"},  // nineteen digits: exactly one chunk
        {21, "51090942171709440000"},
        {25, "15511210043330985984000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(factorialText(c.n), c.text) << c.n;
}

// Every road: GNU MP's factorial with the digits on one thread or a few, and ranges
// multiplied on many (more than the machine has cores, too) with their powers of two put
// back at the end.
TEST(Factorial, AgreesWithOneFactorAtATime)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    for (unsigned parts : {0u, 1u, 2u, 3u, 8u, 64u})
        for (int n = 0; n <= 400; n += (n < 40 ? 1 : 13)) {
            SCOPED_TRACE("n " + std::to_string(n) + ", " + std::to_string(parts) + " parts");
            ASSERT_TRUE(sameText(factorialText(n, nullptr, parts), slowFactorial(n)));
        }
}

TEST(Factorial, RoadsAgreeOnLargeValues)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    const std::string whole = factorialText(30000, nullptr, 1);
    EXPECT_EQ(whole.size(), 121288u);
    for (unsigned parts : {0u, 5u, 64u}) EXPECT_TRUE(sameText(factorialText(30000, nullptr, parts), whole)) << parts << " parts";
    Progress progress;
    factorialText(30000, &progress, 4);
    EXPECT_NEAR(progress.fraction(), 1.0, 1e-3);
}

// The bar follows the product and the digits, from an estimate of both made before
// either starts: sampled as it runs, on one part and on several, it never goes back.
TEST(Factorial, ProgressNeverGoesBack)
{
    for (unsigned parts : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        Progress progress;
        std::atomic<bool> finished{false};
        Worker work([&] {
            factorialText(300000, &progress, parts);
            finished = true;
        });
        double last = 0.0;
        while (!finished) {
            const double now = progress.fraction();
            EXPECT_GE(now, last);
            last = std::max(last, now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        work.join();
        EXPECT_NEAR(progress.fraction(), 1.0, 1e-3);
    }
}

// Every road of the product and the digits, on every count of parts: n where the
// trailing zeros, the primes (the square of a prime, a prime, a power of two, whose
// exponents gain a bit) and the powers of the digits meet their edges.
TEST(Factorial, EdgesOfEveryRoadGiveGnuMpsDigits)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    for (const std::int32_t n : {0, 1, 2, 4, 5, 24, 25, 48, 49, 124, 125, 1023, 1024, 1025, 19997, 19999, 20000, 20001, 78125, 131072}) {
        Mpz f;
        mpz_fac_ui(f.get(), static_cast<unsigned long>(n));
        std::string expected(mpz_sizeinbase(f.get(), 10) + 1, '\0');
        mpz_get_str(expected.data(), 10, f.get());
        expected.resize(std::strlen(expected.c_str()));
        for (unsigned parts : {1u, 2u, 3u, 8u, 15u, 64u})
            EXPECT_TRUE(sameText(factorialText(n, nullptr, parts), expected)) << n << "!, " << parts << " parts";
    }
}

// Large enough for every stage to split: the primes' products side by side, the chain's
// squares split by Karatsuba and Toom-3, the digits cut by powers of ten. Part counts
// that are no powers of two divide every budget unevenly; every digit must still be GNU
// MP's own.
TEST(Factorial, EveryPartCountGivesGnuMpsDigits)
{
    const std::int32_t n = 1000000;
    Mpz f;
    mpz_fac_ui(f.get(), n);
    std::string expected(mpz_sizeinbase(f.get(), 10) + 1, '\0');
    mpz_get_str(expected.data(), 10, f.get());
    expected.resize(std::strlen(expected.c_str()));
    const unsigned here = machineParts();
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    for (unsigned parts : {3u, 5u, 10u, 15u, here}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        const std::string digits = factorialText(n, nullptr, parts);
        ASSERT_EQ(digits.size(), expected.size());
        EXPECT_TRUE(digits == expected) << "digits differ from " << std::mismatch(digits.begin(), digits.end(), expected.begin()).first - digits.begin();
    }
}

// Products by transforms on every thread, where they fill most of the transforms' length,
// or split over threads: balanced ones by Karatsuba (with two threads: two of the three,
// then the third) or, on 5 to 8 threads, by Toom-3, whose values at -1 and -2 take
// either sign, unbalanced ones by halves of the larger factor, each budget divided again
// below, of factors of either sign; every product must be GNU MP's own.
TEST(ParallelMul, EverySplitGivesGnuMpsProduct)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    gmp_randseed_ui(random, 29);
    const struct {
        std::size_t bitsA, bitsB;
    } sizes[] = {{1u << 23, 1u << 23},                  // transforms, filled
                 {(1u << 23) + 77, (1u << 22) + 5},     // transforms, at 3/4
                 {(1u << 20) + 64, (1u << 20) + 64},    // half-empty transforms: splits
                 {1u << 21, (1u << 19) + 5},            // halves, each by transforms
                 {1u << 23, 1000}};                     // halves by GNU MP
    for (const auto& size : sizes)
        for (unsigned threads : {1u, 2u, 3u, 5u, 8u, 15u}) {
            SCOPED_TRACE(std::to_string(size.bitsA) + " x " + std::to_string(size.bitsB) + " bits, " + std::to_string(threads) + " threads");
            Mpz a, b, expected;
            mpz_urandomb(a.get(), random, size.bitsA);
            mpz_urandomb(b.get(), random, size.bitsB);
            mpz_setbit(a.get(), size.bitsA - 1);
            mpz_mul(expected.get(), a.get(), b.get());
            EXPECT_EQ(mpz_cmp(parallelMul(a, b, threads).get(), expected.get()), 0);
            EXPECT_EQ(mpz_cmp(parallelMul(b, a, threads).get(), expected.get()), 0);
            Mpz square;  // one number twice: squared, its sums made once
            mpz_mul(square.get(), a.get(), a.get());
            EXPECT_EQ(mpz_cmp(parallelMul(a, a, threads).get(), square.get()), 0);
            Mpz negative, negated;  // a factor below 0, as Toom-3's values may be
            mpz_neg(negative.get(), a.get());
            mpz_neg(negated.get(), expected.get());
            EXPECT_EQ(mpz_cmp(parallelMul(negative, b, threads).get(), negated.get()), 0);
            EXPECT_EQ(mpz_cmp(parallelMul(negative, negative, threads).get(), square.get()), 0);
        }
    // Halves read in place: a half of zero limbs (a power of two), one whose top limbs
    // are zero (a run of ones far above a 1), and all ones, whose halves' sums carry.
    Mpz power, gap, ones;
    mpz_setbit(power.get(), 1u << 23);
    mpz_setbit(gap.get(), 1u << 22);
    mpz_sub_ui(gap.get(), gap.get(), 1);
    mpz_mul_2exp(gap.get(), gap.get(), (1u << 22) + 1000);
    mpz_add_ui(gap.get(), gap.get(), 1);
    mpz_setbit(ones.get(), (1u << 23) + 64);
    mpz_sub_ui(ones.get(), ones.get(), 1);
    for (const Mpz* a : {&power, &gap, &ones})
        for (const Mpz* b : {&power, &gap, &ones}) {
            Mpz expected;
            mpz_mul(expected.get(), a->get(), b->get());
            EXPECT_EQ(mpz_cmp(parallelMul(*a, *b, 15).get(), expected.get()), 0);
        }
    gmp_randclear(random);
}

TEST(Factorial, LengthsAndDigitsOfLargeValues)
{
    const struct {
        std::int32_t n;
        std::size_t digits;
        const char* head;
    } cases[] = {
        {146, 255, "11749972043909108239"},
        {147, 257, "17272458904546389112"},
        {999, 2565, "40238726007709377354"},
        {1000, 2568, "402387260077093773543702433923"},
        {10000, 35660, "284625968091705451890641321211"},
    };
    for (const auto& c : cases) {
        const std::string s = factorialText(c.n);
        EXPECT_EQ(s.size(), c.digits) << c.n;
        EXPECT_EQ(s.substr(0, std::string(c.head).size()), c.head) << c.n;
    }
    const std::string big = factorialText(10000);
    const std::size_t zeros = big.size() - 1 - big.find_last_not_of('0');
    EXPECT_EQ(zeros, 2499u);
    EXPECT_EQ(big.substr(big.size() - zeros - 20, 20), "78823902948001579008");
}
