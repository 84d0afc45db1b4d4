#include "longnum/modulo.h"

#include <gtest/gtest.h>

#include <random>

#include "core/output.h"
#include "longnum/mpz.h"
#include "support/switches.h"

using namespace Module1;

namespace {

// N mod the product of the radices, from all of N at once.
SL wholeRemainder(const Bytes& n, const std::vector<std::uint32_t>& radices)
{
    Mpz m, value;
    mpz_set_ui(m.get(), 1);
    for (std::uint32_t r : radices) mpz_mul_ui(m.get(), m.get(), r);
    mpz_import(value.get(), n.size(), -1, 1, 0, 0, n.data());
    mpz_mod(value.get(), value.get(), m.get());
    SL digits((mpz_sizeinbase(value.get(), 2) + 7) / 8);
    std::size_t count = 0;
    mpz_export(digits.data(), &count, -1, 1, 0, 0, value.get());
    digits.resize(count);
    return digits;
}

}  // namespace

// A number of several whole chunks and a piece, with no zero byte in it, handed over in
// pieces of every kind: whole, chunk by chunk, a byte off the chunks' edges, at random.
TEST(Remainder, AnyPiecesGiveTheRemainderOfTheWhole)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    std::mt19937 rng(5);
    Bytes n(3 * outputChunk + 12345);
    for (auto& b : n) b = static_cast<std::uint8_t>(1 + rng() % 255);
    std::vector<std::uint32_t> block(257, 20), rank;
    block[0] = 12;
    for (std::uint32_t r = 2; r <= 256; ++r) rank.push_back(r);  // 256!
    for (const auto& radices : {block, rank}) {
        const SL expected = wholeRemainder(n, radices);
        for (const std::size_t first : {n.size(), outputChunk, outputChunk + 1, std::size_t{1}, std::size_t{0}})
        for (const unsigned threads : {1u, 3u, 16u}) {
            SCOPED_TRACE("first piece " + std::to_string(first) + ", " + std::to_string(threads) + " threads");
            RemainderOf remainder(radices, threads);
            remainder.add(n.data(), first);
            for (std::size_t at = first; at < n.size();) {
                const std::size_t piece = std::min<std::size_t>(n.size() - at, first == 0 ? 1 + rng() % 300000 : outputChunk);
                remainder.add(n.data() + at, piece);
                at += piece;
            }
            EXPECT_EQ(remainder.digits(), expected);
        }
    }
}
