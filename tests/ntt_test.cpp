// The product by transforms against GNU MP's mpn_mul: random operands at and around the
// lengths where the transform's length doubles and where its blocks begin, squares,
// operands of all-ones limbs (the largest coefficients and carries), zero limbs at
// either end, on 1, 2, 3 and 15 threads.
#include "longnum/ntt.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "longnum/mpz.h"
#include "support/switches.h"

using namespace Module1;

namespace {

using Limbs = std::vector<mp_limb_t>;

Limbs expected(const Limbs& a, const Limbs& b)
{
    Limbs r(a.size() + b.size());
    if (a.size() >= b.size())
        mpn_mul(r.data(), a.data(), static_cast<mp_size_t>(a.size()), b.data(), static_cast<mp_size_t>(b.size()));
    else
        mpn_mul(r.data(), b.data(), static_cast<mp_size_t>(b.size()), a.data(), static_cast<mp_size_t>(a.size()));
    return r;
}

Limbs product(const Limbs& a, const Limbs& b, unsigned threads, const NttRoad& road)
{
    Limbs r(a.size() + b.size());
    if (a.size() >= b.size())
        nttMul(r.data(), a.data(), a.size(), b.data(), b.size(), threads, road);
    else
        nttMul(r.data(), b.data(), b.size(), a.data(), a.size(), threads, road);
    return r;
}

// Random operands, each test's from a seed of its own.
struct RandomLimbs {
    explicit RandomLimbs(unsigned seed) : rng(seed) {}
    Limbs operator()(std::size_t n)
    {
        Limbs x(n);
        for (auto& l : x) l = rng();
        return x;
    }
    std::mt19937_64 rng;
};

// The portable road and the processor's own, where it has one.
std::vector<const NttRoad*> roads()
{
    std::vector<const NttRoad*> all = {&nttPortableRoad};
    if (&nttBestRoad() != &nttPortableRoad) all.push_back(&nttBestRoad());
    return all;
}

}  // namespace

TEST(Ntt, ProductsAreGnuMpsAtEveryEdge)
{
    const PretendedCores cores(15);
    RandomLimbs random(41);
    struct Case {
        std::string name;
        Limbs a, b;
    };
    std::vector<Case> cases;
    // Around the lengths where the transform doubles (2 (na + nb) - 1 halves at a power
    // of two), from the shortest, one row, to where the rows stop growing (8192 values).
    for (const std::size_t total : {32u, 64u, 128u, 4096u, 8192u, 16384u, 1u << 17})
        for (const long edge : {-1, 0, 1}) {
            const std::size_t limbs = total + static_cast<std::size_t>(edge);  // of the product
            const std::size_t na = (limbs + 1) / 2, nb = limbs - na;
            if (nb < 1) continue;
            cases.push_back({"random " + std::to_string(na) + "x" + std::to_string(nb), random(na), random(nb)});
        }
    cases.push_back({"unbalanced", random(100000), random(7)});
    cases.push_back({"one limb", random(1), random(1)});
    cases.push_back({"all ones", Limbs(70000, ~mp_limb_t{0}), Limbs(70000, ~mp_limb_t{0})});
    Limbs zeros = random(40000);
    std::fill(zeros.begin(), zeros.begin() + 10000, 0);
    std::fill(zeros.end() - 9000, zeros.end() - 1, 0);
    cases.push_back({"zero limbs at either end", zeros, random(30000)});
    // The longest product, all ones, on the processor's road: its coefficients come nearest
    // the primes' product, and its tables are made for it alone, as every length past the
    // kept ones is (the roads share both).
    const Limbs ones(nttMostLimbs / 2, ~mp_limb_t{0});
    EXPECT_TRUE(product(ones, ones, 15, nttBestRoad()) == expected(ones, ones)) << "the longest product";
    for (const NttRoad* road : roads()) {
        for (const Case& c : cases)
            for (const unsigned threads : {1u, 2u, 3u, 15u}) {
                SCOPED_TRACE(std::string(road->name) + ": " + c.name + ", " + std::to_string(threads) + " threads");
                EXPECT_EQ(product(c.a, c.b, threads, *road), expected(c.a, c.b));
            }
        for (const std::size_t n : {1u, 5000u, 40000u}) {
            const Limbs a = random(n);
            Limbs r(2 * n);
            nttMul(r.data(), a.data(), n, a.data(), n, 3, *road);  // the square's one transform
            EXPECT_EQ(r, expected(a, a)) << road->name << ": " << n << " limbs squared";
        }
    }
}

// Products by a kept transform, mod 2^(64 limbs) - 1: exact where the product fits, and
// wrapped past the top where it does not, the same kept transform used again and again.
TEST(Ntt, KeptTransformsGiveProductsModTheirLength)
{
    const PretendedCores cores(15);
    RandomLimbs random(43);
    const auto value = [](const Limbs& x, Mpz& v) { mpz_import(v.get(), x.size(), -1, sizeof(mp_limb_t), 0, 0, x.data()); };
    struct Case {
        std::string name;
        std::size_t limbs;
        Limbs b;
        std::vector<Limbs> as;
    };
    const std::size_t big = 1 << 15;
    const std::vector<Case> cases = {
        {"shortest, exact and wrapped", 32, random(20), {random(12), random(13), random(32), Limbs(1, 3)}},
        {"one row more", 64, random(64), {random(1), random(64), random(63)}},
        {"long, exact", big, random(big / 2 + 1), {random(big / 2 - 1), random(100)}},
        {"long, wrapped", big, random(big), {random(big), random(big / 2 + 2), random(big - 7)}},
        {"all ones, wrapped", big, Limbs(big, ~mp_limb_t{0}), {Limbs(big, ~mp_limb_t{0}), Limbs(3, ~mp_limb_t{0})}},
        // 7 (2^2049 - 1) / 7 = 2^2049 - 1: its low 2048 bits all ones and the 1 above them
        // fold into 2^2048, which carries past the top once more (the end-around carry).
        {"the end-around carry", 32, Limbs(1, 7), {[] {
             Mpz x;
             mpz_setbit(x.get(), 2049);
             mpz_sub_ui(x.get(), x.get(), 1);
             mpz_divexact_ui(x.get(), x.get(), 7);
             Limbs l(32);
             mpz_export(l.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, x.get());
             return l;
         }()}},
    };
    for (const NttRoad* road : roads())
        for (const Case& c : cases)
            for (const unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(std::string(road->name) + ": " + c.name + ", " + std::to_string(threads) + " threads");
                const NttKept kept(c.b.data(), c.b.size(), c.limbs, threads, *road);
                Mpz modulus, b;
                mpz_setbit(modulus.get(), 64 * c.limbs);
                mpz_sub_ui(modulus.get(), modulus.get(), 1);
                value(c.b, b);
                for (const Limbs& a : c.as) {
                    Limbs r(c.limbs);
                    nttMulMod(r.data(), a.data(), a.size(), kept, threads);
                    if (a.size() + c.b.size() <= c.limbs) {
                        Limbs whole = expected(a, c.b);
                        whole.resize(c.limbs);
                        EXPECT_EQ(r, whole) << a.size() << " limbs";
                    } else {
                        Mpz got, want;
                        value(r, got);
                        value(a, want);
                        mpz_mul(want.get(), want.get(), b.get());
                        mpz_mod(want.get(), want.get(), modulus.get());
                        mpz_mod(got.get(), got.get(), modulus.get());
                        EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0) << a.size() << " limbs";
                    }
                }
            }
}
