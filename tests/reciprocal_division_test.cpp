// Divisions by a reciprocal against GNU MP's own: divisors short (products by GNU MP)
// and long (by kept transforms), the longest at the top of their kept length, where the
// remainder mod 2^N - 1 most often comes out of a difference below zero; dividends at
// either end of their range and at multiples of the divisor; reciprocals exact and made
// from a square's, up to two below.
#include "longnum/reciprocal_division.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/switches.h"

using namespace Module1;

namespace {

struct Random {
    Random() { gmp_randinit_mt(state), gmp_randseed_ui(state, 47); }
    ~Random() { gmp_randclear(state); }
    Mpz bits(std::size_t n)  // exactly n bits
    {
        Mpz x;
        mpz_urandomb(x.get(), state, n - 1);
        mpz_setbit(x.get(), n - 1);
        return x;
    }
    gmp_randstate_t state;
};

void expectQuotient(const ReciprocalDivision& d, const Mpz& p, const Mpz& t, unsigned threads, const std::string& what)
{
    Mpz q, r, q0, r0;
    d.step(t, q, r, threads);
    mpz_tdiv_qr(q0.get(), r0.get(), t.get(), p.get());
    EXPECT_EQ(mpz_cmp(q.get(), q0.get()), 0) << what;
    EXPECT_EQ(mpz_cmp(r.get(), r0.get()), 0) << what;
}

}  // namespace

TEST(ReciprocalDivision, QuotientsAndRemaindersAreGnuMps)
{
    const PretendedCores cores(15);
    Random random;
    // Bits of P: short; the first with kept transforms; two below a kept length of 4096
    // limbs, whose modulus is then only eight times P.
    for (const std::size_t m : {std::size_t{20000}, ReciprocalDivision::keptFromBits, std::size_t{64 * 4096 - 2}})
        for (const bool fromSquare : {false, true}) {
            const std::size_t lambda = m / 2 + 64;
            const Mpz p = random.bits(m);
            Mpz square;
            mpz_mul(square.get(), p.get(), p.get());
            const ReciprocalDivision wide(square, ReciprocalDivision::reciprocalOf(square, 2 * lambda), 2 * lambda);
            const ReciprocalDivision d(p,
                                       fromSquare ? ReciprocalDivision::reciprocalFromSquare(p, lambda, wide, 3)
                                                  : ReciprocalDivision::reciprocalOf(p, lambda),
                                       lambda);
            EXPECT_EQ(d.keeps(), m >= ReciprocalDivision::keptFromBits);
            std::vector<std::pair<std::string, Mpz>> dividends;
            for (std::size_t k = 0; k < 6; ++k) dividends.emplace_back("random", random.bits(m + lambda - 1 - k));
            Mpz t;
            dividends.emplace_back("zero", Mpz());
            mpz_sub_ui(t.get(), p.get(), 1);
            dividends.emplace_back("P - 1", std::move(t));
            mpz_mul(t.get(), p.get(), random.bits(lambda - 2).get());
            dividends.emplace_back("a multiple of P", std::move(t));
            mpz_setbit(t.get(), m + lambda - 1);
            mpz_sub_ui(t.get(), t.get(), 1);
            dividends.emplace_back("the largest", std::move(t));
            for (const auto& [name, dividend] : dividends)
                for (const unsigned threads : {1u, 3u})
                    expectQuotient(d, p, dividend, threads,
                                   std::to_string(m) + " bits" + (fromSquare ? " from the square" : "") + ", " + name + ", " +
                                       std::to_string(threads) + " threads");
        }
}
