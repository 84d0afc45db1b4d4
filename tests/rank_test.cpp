/*
 * Checks that a permutation of the bytes 0 to 255 packs to its rank in lexicographic order,
 * written low byte first, and that the rank restores it. The helpers build permutations whose
 * ranks are known by hand or through factorial(), and run them through gzip4Step and ungzip4Step.
 * Other tests cover the bounds on number lengths, the list operations, ranks of 256! and more, and
 * inputs that must be refused. A Recorder stands in as the platform where a test looks at the
 * messages.
 */
#include "formats/rank.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "shared/steps.h"
#include "formats/block.h"
#include "formats/codec.h"
#include "longnum/sl.h"
#include "support/files.h"
#include "support/recorder.h"
#include "support/memory_output.h"
#include "support/memory_steps.h"

using namespace Module1;

namespace {

const Plot noPlot = [](const Counts&) {};

Bytes identity()
{
    Bytes p(256);
    std::iota(p.begin(), p.end(), 0);
    return p;
}

// The identity with its stretch from 'first' on reversed.
Bytes reversedFrom(std::size_t first)
{
    // Reversing the last k values gives the highest rank their order can have, k! - 1: from 254 on
    // it is 1, from 253 on 5, and from 0 on 256! - 1.
    Bytes p = identity();
    std::reverse(p.begin() + static_cast<std::ptrdiff_t>(first), p.end());
    return p;
}

SL factorial(int n)
{
    // Starts from the number 1 in a single byte, which is also the result for n below 2; mulSL
    // multiplies it in place.
    SL f{1};
    for (int m = 2; m <= n; ++m) mulSL(f, m, 0);
    return f;
}

// Empty when the step refuses its input. restore below dereferences the result unasked, so it is
// only for input that the step accepts.
std::optional<Bytes> pack(const Bytes& input) { return runOnBytes(gzip4Step, input, noPlot); }
Bytes restore(const Bytes& rank) { return *runOnBytes(ungzip4Step, rank, noPlot); }

}  // namespace

// The longest numbers the formats hold take the bytes their bounds allow, and no fewer:
// 12 * 240^256 - 1 for a block, 256! - 1 for a permutation.
TEST(Rank, TheLargestNumbersFillTheirBounds)
{
    mpz_t largest;
    mpz_init(largest);
    mpz_ui_pow_ui(largest, 240, 256);
    mpz_mul_ui(largest, largest, 12);
    mpz_sub_ui(largest, largest, 1);
    // Bits rounded up to whole bytes: 2028 bits make 254 bytes here, and the 1684 bits of 256! - 1
    // make 211 below.
    EXPECT_EQ((mpz_sizeinbase(largest, 2) + 7) / 8, longestBlockNumber);
    mpz_fac_ui(largest, 256);
    mpz_sub_ui(largest, largest, 1);
    EXPECT_EQ((mpz_sizeinbase(largest, 2) + 7) / 8, longestRank);
    mpz_clear(largest);
}

TEST(Rank, RemoveAndInsert)
{
    Vals v{4, 1, 4, 2, 4};
    // Every 4 goes, the rest keep their order, and removing a value that is absent changes
    // nothing.
    removeVal(v, 4);
    EXPECT_EQ(v, (Vals{1, 2}));
    removeVal(v, 9);
    EXPECT_EQ(v, (Vals{1, 2}));
    // Positions refer to the list as it is at that moment: 7 1 2, then 8 at the very end, 7 1 2 8,
    // then 9 before the 2.
    insertVal(v, 7, 0);
    insertVal(v, 8, 3);
    insertVal(v, 9, 2);
    EXPECT_EQ(v, (Vals{7, 1, 9, 2, 8}));
    Vals empty;
    insertVal(empty, 5, 0);
    EXPECT_EQ(empty, Vals{5});
}

TEST(Rank, PacksToTheFormatsOwnExamplesAndBack)
{
    // With 01 in front, the 255! permutations that begin with 00 come before this one, and the
    // rest is in order, so the rank is exactly 255!.
    Bytes swapFirst = identity();
    std::swap(swapFirst[0], swapFirst[1]);
    Bytes fcFeFdFf = identity();
    std::swap(fcFeFdFf[0xFD], fcFeFdFf[0xFE]);
    SL f255 = factorial(255);
    // 256! ends in zero bytes: borrow through them.
    SL f256minus1 = factorial(256);
    // 256! holds the factor 2 255 times, so its lowest 31 bytes are zero. They become FF and the
    // next byte gives up the 1. The loop ends because the number is not zero.
    std::size_t k = 0;
    while (f256minus1[k] == 0) f256minus1[k++] = 0xFF;
    f256minus1[k] -= 1;
    const struct {
        const char* name;
        Bytes input;
        SL rank;
        // Written out as a number, so that the length is checked apart from the factorial helper.
        std::size_t length;
    } cases[] = {
        {"identity", identity(), {0x00}, 1},
        {"last two swapped", reversedFrom(254), {0x01}, 1},
        {"FC FE FD FF", fcFeFdFf, {0x02}, 1},
        {"last three reversed", reversedFrom(253), {0x05}, 1},
        {"first two swapped", swapFirst, f255, 210},
        {"reversed", reversedFrom(0), f256minus1, 211},
    };
    for (const auto& c : cases) {
        Recorder rec;
        const std::optional<Bytes> packed = pack(c.input);
        ASSERT_TRUE(packed) << c.name;
        EXPECT_EQ(*packed, c.rank) << c.name;
        EXPECT_EQ(packed->size(), c.length) << c.name;
        EXPECT_EQ(restore(*packed), c.input) << c.name;
        EXPECT_TRUE(rec.messages.empty()) << c.name;
    }
}

TEST(Rank, RestoresAnyNumberModulo256Factorial)
{
    // Zero bytes at the high end do not change the number, which is still 5.
    EXPECT_EQ(restore(hex("05 00 00")), reversedFrom(253));
    // No bytes at all stand for the number 0.
    EXPECT_EQ(restore({}), identity());
    SL f256 = factorial(256);
    EXPECT_EQ(restore(f256), identity());
    ASSERT_EQ(f256[0], 0);
    // The lowest byte is 0, so this adds 1 without a carry: 256! + 1 leaves the remainder 1, the
    // last two values swapped.
    f256[0] = 1;
    EXPECT_EQ(restore(f256), reversedFrom(254));
    // A long number: every byte counts, through its remainder.
    Bytes longer = f256;
    // The zeros only move the next number up to byte 100000. What is added there is a multiple of
    // 256!, so the remainder stays 1.
    longer.resize(100000, 0);
    Bytes factorial256 = f256;
    factorial256[0] = 0;
    longer.insert(longer.end(), factorial256.begin(), factorial256.end());  // + 256! * 256^100000
    EXPECT_EQ(runOnBytes(ungzip4Step, longer, noPlot, 777), reversedFrom(254));
    EXPECT_EQ(restore(Bytes(300000, 0)), identity());
}

// Over-long, with whole chunks of zero bytes before bytes that count: every byte still
// counts at its place, on one thread and on several; the remainder is found here by GNU
// MP itself.
TEST(Rank, OverLongWithRunsOfZeroBytes)
{
    std::mt19937 rng(5);
    Bytes rank(std::size_t{3} << 20);
    for (auto& b : rank) b = static_cast<std::uint8_t>(rng());
    // Zeros from 256 KiB to 1536 KiB, and again over the last 700 KiB except for three bytes, so
    // the highest bytes still count after a long run.
    std::fill(rank.begin() + (256 << 10), rank.begin() + (1536 << 10), 0);
    std::fill(rank.end() - (700 << 10), rank.end() - 3, 0);
    mpz_t n, f;
    mpz_inits(n, f, nullptr);
    mpz_import(n, rank.size(), -1, 1, 0, 0, rank.data());
    mpz_fac_ui(f, 256);
    mpz_mod(n, n, f);
    Bytes remainder((mpz_sizeinbase(n, 2) + 7) / 8);
    std::size_t size = 0;
    mpz_export(remainder.data(), &size, -1, 1, 0, 0, n);
    // mpz_export writes nothing for 0, though mpz_sizeinbase gives 1 digit for it, so the length
    // is taken from what was written.
    remainder.resize(size);
    mpz_clears(n, f, nullptr);
    const Bytes expected = restore(remainder);
    for (const unsigned threads : {1u, 4u}) {
        MemoryOutput out;
        const auto restorer = newRestorer(Format::gz4, out);
        // The thread count is set before the first feed, and the restorer is used directly because
        // runOnBytes is given no thread count here.
        restorer->setThreads(threads);
        for (std::size_t at = 0; at < rank.size(); at += 100000)
            restorer->feed(rank.data() + at, std::min<std::size_t>(100000, rank.size() - at));
        EXPECT_EQ(restorer->finish(), Status::ok);
        EXPECT_EQ(out.bytes, expected) << threads << " threads";
    }
}

TEST(Rank, RandomPermutationsRoundTrip)
{
    Recorder rec;
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        Bytes p = identity();
        std::shuffle(p.begin(), p.end(), rng);
        const std::optional<Bytes> packed = pack(p);
        ASSERT_TRUE(packed);
        // 211 bytes hold 256! - 1, the highest rank. A last byte other than 0 shows that no byte
        // is wasted at the high end.
        EXPECT_LE(packed->size(), 211u);
        EXPECT_NE(packed->back(), 0);
        EXPECT_EQ(restore(*packed), p);
        // Pieces of 1 to 5 bytes must give the same result as the default feeding, in both
        // directions.
        const std::size_t chunk = 1 + static_cast<std::size_t>(round % 5);  // the chunks' edges anywhere
        EXPECT_EQ(runOnBytes(gzip4Step, p, noPlot, chunk), packed);
        EXPECT_EQ(runOnBytes(ungzip4Step, *packed, noPlot, chunk), p);
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST(Rank, RefusesWhatIsNoPermutationAfterThePlot)
{
    Bytes repeated = identity();
    repeated[0] = 7;  // no 00, 07 twice
    Bytes longer = identity();
    longer.push_back(3);
    Bytes shorter = identity();
    shorter.pop_back();
    // Too short, too long, the right length with one value twice, empty, and the right length with
    // a single value throughout.
    const Bytes cases[] = {shorter, longer, repeated, {}, Bytes(256, 0)};
    for (const Bytes& input : cases) {
        Recorder rec;
        int plots = 0;
        EXPECT_EQ(runOnBytes(gzip4Step, input, [&plots](const Counts&) { ++plots; }), std::nullopt);
        // The plot is drawn once even for refused input, the empty one included.
        EXPECT_EQ(plots, 1);
        // Compared as a whole list, so a second message would fail as well as a missing one.
        EXPECT_EQ(rec.prompts(), std::vector<std::string>{"нужна перестановка 0..255"});
    }
}
