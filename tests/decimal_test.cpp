#include "longnum/decimal.h"

#include <gtest/gtest.h>

#include <string>

#include "support/same_text.h"

using namespace Module1;

namespace {

Mpz power10(unsigned long k, long plus)
{
    Mpz x;
    mpz_ui_pow_ui(x.get(), 10, k);
    if (plus >= 0)
        mpz_add_ui(x.get(), x.get(), static_cast<unsigned long>(plus));
    else
        mpz_sub_ui(x.get(), x.get(), static_cast<unsigned long>(-plus));
    return x;
}

Mpz factorial(unsigned long n)
{
    Mpz x;
    mpz_fac_ui(x.get(), n);
    return x;
}

std::string gmpText(const Mpz& x)
{
    std::string s(mpz_sizeinbase(x.get(), 10) + 2, '\0');
    mpz_get_str(s.data(), 10, x.get());
    s.resize(s.find('\0'));
    return s;
}

Mpz copy(const Mpz& x)
{
    Mpz c;
    mpz_set(c.get(), x.get());
    return c;
}

}  // namespace

// The halves of a split may begin with long runs of zeros, or be all nines: each must be
// padded to its exact width. The leaves are 64 digits at the least, so these numbers are
// split at several levels, and into more parts than the machine has cores. From some
// hundred thousand digits the widest divisions go by kept transforms, whose remainders
// come mod 2^N - 1.
TEST(Decimal, SplitPointsAgreeWithGnuMp)
{
    struct Case {
        std::string name;
        Mpz x;
    };
    std::vector<Case> cases;
    for (unsigned long k : {1ul, 63ul, 64ul, 65ul, 128ul, 255ul, 256ul, 257ul, 1000ul, 4096ul, 20000ul, 300000ul})
        for (long plus : {-1l, 0l, 1l})
            cases.push_back({"10^" + std::to_string(k) + (plus < 0 ? " - 1" : plus > 0 ? " + 1" : ""), power10(k, plus)});
    for (unsigned long n : {0ul, 25ul, 500ul, 3000ul, 20000ul})
        cases.push_back({std::to_string(n) + "!", factorial(n)});
    Mpz zeroInside = power10(3000, 0);  // a 1, then 1500 zeros, a 7 and zeros again
    Mpz seven = power10(1499, 0);
    mpz_mul_ui(seven.get(), seven.get(), 7);
    mpz_add(zeroInside.get(), zeroInside.get(), seven.get());
    cases.push_back({"zeros inside", std::move(zeroInside)});
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    gmp_randseed_ui(state, 41);
    Mpz random;
    mpz_urandomm(random.get(), state, power10(400000, 0).get());
    gmp_randclear(state);
    cases.push_back({"random, 400000 digits", std::move(random)});

    for (const Case& c : cases)
        for (unsigned parts : {1u, 2u, 3u, 64u}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(parts) + " parts");
            EXPECT_TRUE(sameText(decimalText(copy(c.x), parts), gmpText(c.x)));
        }
}

TEST(Decimal, PowersForAnotherSizeStillGiveTheDigits)
{
    const Mpz big = factorial(5000);
    const Mpz small = power10(70, -1);
    EXPECT_TRUE(sameText(DecimalConverter(10, 4).text(copy(big)), gmpText(big)));
    EXPECT_TRUE(sameText(DecimalConverter(100000, 4).text(copy(small)), gmpText(small)));
    EXPECT_EQ(DecimalConverter(100000, 4).text(Mpz()), "0");
}

TEST(Decimal, ProgressEndsFull)
{
    Progress progress;
    const Mpz x = factorial(3000);
    const std::string text = gmpText(x);
    EXPECT_TRUE(sameText(decimalText(copy(x), 8, &progress), text));
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
}
