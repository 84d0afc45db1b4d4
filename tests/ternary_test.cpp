#include "shared/steps.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <random>

#include "bits/codes.h"
#include "core/arrays.h"
#include "core/output.h"
#include "formats/codec.h"
#include "formats/ternary.h"
#include "formats/ternary_kernels.h"
#include "formats/ternary_road.h"
#include "support/files.h"
#include "support/recorder.h"
#include "support/memory_output.h"
#include "support/memory_steps.h"
#include "support/switches.h"

using namespace Module1;

namespace {

const Plot noPlot = [](const Counts&) {};

// Every road this processor runs: the portable one first, which the others are held to.
std::vector<const TernaryRoad*> allRoads()
{
    std::vector<const TernaryRoad*> roads{&ternaryPortableRoad, &ternaryWideRoad, &ternaryBestRoad()};
    if (ternaryAvx2Road() != nullptr) roads.push_back(ternaryAvx2Road());
    return roads;
}

Bytes pack(const Bytes& input) { return *runOnBytes(gzip2Step, input, noPlot); }
Bytes unpack(const Bytes& packed) { return *runOnBytes(ungzip2Step, packed, noPlot); }

// Decoding exactly as the format is defined: one unary read per code, and after a run
// of k >= 2 zeros the cursor goes back by k - 1.
Vals decodeLiterally(const Bits& bits)
{
    Vals vals;
    std::int32_t cursor = 0;
    for (std::size_t reads = 0; reads < bits.size(); ++reads) {
        const std::int32_t k = readCode(bits, unary, cursor);
        if (k == -1) break;
        if (k >= 2) cursor -= k - 1;
        vals.push_back(k == 0 ? 1 : k == 1 ? 0 : 2);
    }
    if (!vals.empty()) vals.pop_back();
    return vals;
}

}  // namespace

TEST(Ternary, PacksToTheFormatsOwnExamples)
{
    const struct {
        const char* input;
        const char* packed;
    } cases[] = {
        {"00 01 02 01", "66"},
        {"02 02 02 02 00", "00 06"},
        {"01 01 01 01 01 01 01", "FF"},
        {"01 01 01 01 01 01 01 01", "FF 01"},
        {"00 00 00 01", "EA"},
        {"", "01"},  // an empty file is the terminator alone
    };
    for (const auto& c : cases) {
        Recorder rec;
        EXPECT_EQ(pack(hex(c.input)), hex(c.packed)) << c.input;
        EXPECT_EQ(unpack(hex(c.packed)), hex(c.input)) << c.packed;
        EXPECT_TRUE(rec.messages.empty()) << c.input;
    }
}

TEST(Ternary, DamagedStreamsReportAndDropTheLastValue)
{
    const struct {
        const char* packed;
        const char* restored;
        bool damaged;
    } cases[] = {
        {"00", "", true},
        {"02", "", true},
        {"0A", "00", true},
        {"02 01", "00 02 02 02", false},
        {"01", "", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        Recorder rec;
        EXPECT_EQ(unpack(hex(c.packed)), hex(c.restored)) << c.packed;
        EXPECT_EQ(rec.prompts(), c.damaged ? std::vector<std::string>{"архив поврежден"} : std::vector<std::string>{})
            << c.packed;
    }
}

TEST(Ternary, EveryStringUpToLengthEightRoundTrips)
{
    Recorder rec;
    for (int length = 0; length <= 8; ++length) {
        int total = 1;
        for (int k = 0; k < length; ++k) total *= 3;
        for (int code = 0; code < total; ++code) {
            Bytes input(static_cast<std::size_t>(length));
            for (int k = 0, c = code; k < length; ++k, c /= 3) input[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c % 3);
            ASSERT_EQ(unpack(pack(input)), input);
        }
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST(Ternary, LongRunsDecodeAsReadingThemPairByPairWould)
{
    Recorder rec;
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
        Vals bytes(1 + rng() % 6);
        // Mostly zero bits, so that long runs of 0s come up.
        for (auto& b : bytes) b = static_cast<std::int32_t>(rng() % 4 == 0 ? rng() % 256 : 1u << (rng() % 8)) & (rng() % 3 ? 0xFF : 0);
        Bits bits;
        valsToBits(bytes, bits, 8);
        const Vals literal = decodeLiterally(bits);
        Bytes packed(bytes.begin(), bytes.end());
        ASSERT_EQ(unpack(packed), Bytes(literal.begin(), literal.end()));
    }
    // A run of 800 000 zeros and its 1: 400 000 values 2, then the terminator.
    Bytes packed(100000, 0);
    packed.push_back(1);
    EXPECT_EQ(unpack(packed), Bytes(400000, 2));
}

TEST(Ternary, AValueAbove2EndsTheProgramAfterThePlot)
{
    Recorder rec;
    int plots = 0;
    const Plot plot = [&plots](const Counts& c) {
        ++plots;
        EXPECT_EQ(c, countValues({0, 1, 3}, 256));
    };
    EXPECT_THROW(runOnBytes(gzip2Step, hex("01 03 00"), plot), ProgramEnded);
    EXPECT_EQ(plots, 1);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"0-2"});
}

namespace {

// Packing as the format is defined, a code at a time.
Bytes encodeLiterally(const Bytes& input)
{
    Bits bits;
    std::int32_t cursor = 0;
    for (std::uint8_t b : input) {
        if (b == 1)
            writeCode(bits, 0, unary, cursor);
        else if (b == 0)
            writeCode(bits, 1, unary, cursor);
        else
            writeCode(bits, 0, 2, cursor);
    }
    writeCode(bits, 0, unary, cursor);
    Vals vals;
    bitsToVals(bits, vals, 8);
    return Bytes(vals.begin(), vals.end());
}

}  // namespace

// The steps read in chunks and write in chunks: codes, runs of 0s and held-back values
// must cross the chunks' edges wherever they fall.
TEST(Ternary, ChunkEdgesFallAnywhere)
{
    Recorder rec;
    std::mt19937 rng(23);
    for (int round = 0; round < 300; ++round) {
        Bytes input(rng() % (round < 250 ? 70 : 3000));
        // Long stretches of 2s make long runs of 0s in the stream.
        const std::uint32_t twos = static_cast<std::uint32_t>(rng() % 4);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 4 < twos ? 2 : rng() % 3);
        const Bytes packed = encodeLiterally(input);
        for (const std::size_t chunk : {1u, 2u, 3u, 7u, 8u, 9u, 17u, 64u}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", chunks of " + std::to_string(chunk));
            ASSERT_EQ(runOnBytes(gzip2Step, input, noPlot, chunk), packed);
            ASSERT_EQ(runOnBytes(ungzip2Step, packed, noPlot, chunk), input);
        }
    }
    EXPECT_TRUE(rec.messages.empty());

    // Any bytes as a stream, damaged or not: the same values and the same report.
    for (int round = 0; round < 300; ++round) {
        Bytes stream(rng() % 40);
        for (auto& b : stream) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
        Recorder whole;
        const std::optional<Bytes> once = runOnBytes(ungzip2Step, stream, noPlot);
        for (const std::size_t chunk : {1u, 3u, 8u}) {
            Recorder pieces;
            EXPECT_EQ(runOnBytes(ungzip2Step, stream, noPlot, chunk), once);
            EXPECT_EQ(pieces.messages, whole.messages);
        }
    }
}

TEST(Ternary, ZeroRunLongerThanAChunk)
{
    Recorder rec;
    Bytes packed(300000, 0);  // 2 400 000 zeros: 1 200 000 values 2, then the terminator
    packed.push_back(1);
    EXPECT_EQ(runOnBytes(ungzip2Step, packed, noPlot, 1000), Bytes(1200000, 2));
    packed.back() = 0;  // no 1 at all: nothing, and the stream is damaged
    EXPECT_EQ(runOnBytes(ungzip2Step, packed, noPlot, 4096), Bytes{});
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"архив поврежден"});
}

// The fast road packs eight bytes, or sixteen, at a time: a byte above 2 anywhere in a
// group, in an input long enough for the groups, is refused after a plot of every byte,
// and the counts it plots are those of the whole input.
TEST(Ternary, AValueAbove2AnywhereInALongInput)
{
    std::mt19937 rng(7);
    Bytes input(4096 + 37);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
    // Through the front end, whose library takes its own road: the report and the plot.
    for (std::size_t at = 1000; at < 1000 + 32; ++at)
        for (const std::uint8_t bad : std::array<std::uint8_t, 3>{3, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(bad) + " at " + std::to_string(at));
            Bytes wrong = input;
            wrong[at] = bad;
            Recorder rec;
            std::vector<Counts> plotted;
            EXPECT_THROW(runOnBytes(gzip2Step, wrong, [&](const Counts& c) { plotted.push_back(c); }), ProgramEnded);
            EXPECT_EQ(rec.prompts(), std::vector<std::string>{"0-2"});
            ASSERT_EQ(plotted.size(), 1u);
            EXPECT_EQ(plotted[0], countValues(Vals(wrong.begin(), wrong.end()), 256));
        }
    // Every road of the packer itself: the refusal, and the counts of every byte fed.
    for (const TernaryRoad* road : allRoads())
    for (std::size_t at = 1000; at < 1000 + 32; ++at)
        for (const std::uint8_t bad : std::array<std::uint8_t, 3>{3, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(bad) + " at " + std::to_string(at) + ", road " + road->name);
            Bytes wrong = input;
            wrong[at] = bad;
            MemoryOutput out;
            const std::unique_ptr<Codec> packer = newGzip2Packer(out, {road, 0});
            EXPECT_EQ(packer->feed(wrong.data(), wrong.size()), Status::notTernary);
            Counts counts;
            ASSERT_TRUE(packer->counts(counts));
            EXPECT_EQ(counts, countValues(Vals(wrong.begin(), wrong.end()), 256));
        }
    // And the counts of a long sound input, plotted before it is packed.
    Recorder rec;
    std::vector<Counts> plotted;
    EXPECT_EQ(runOnBytes(gzip2Step, input, [&](const Counts& c) { plotted.push_back(c); }, 1000), encodeLiterally(input));
    EXPECT_EQ(plotted, std::vector<Counts>{countValues(Vals(input.begin(), input.end()), 256)});
}

namespace {

struct Fed {
    Bytes output;
    std::vector<Status> statuses;  // of each feed, then of finish
    Counts counts;
};

// A codec of .gz2 on 'threads' threads with pieces of 'piece' bytes, fed in pieces of the
// given sizes in turn; by the given road's kernels, or the best's.
Fed feedGz2(bool pack, const Bytes& input, unsigned threads, std::size_t piece, const std::vector<std::size_t>& splits,
            const TernaryRoad* road = nullptr)
{
    MemoryOutput out;
    const Gzip2Tuning tuning{road, piece};
    const std::unique_ptr<Codec> codec = pack ? newGzip2Packer(out, tuning) : newGzip2Restorer(out, tuning);
    codec->setThreads(threads);
    Fed fed;
    for (std::size_t at = 0, k = 0; at < input.size(); ++k) {
        const std::size_t n = std::min(input.size() - at, splits[k % splits.size()]);
        fed.statuses.push_back(codec->feed(input.data() + at, n));
        at += n;
    }
    fed.statuses.push_back(codec->finish());
    codec->counts(fed.counts);
    fed.output = std::move(out.bytes);
    return fed;
}

bool operator==(const Fed& a, const Fed& b) { return a.output == b.output && a.statuses == b.statuses && a.counts == b.counts; }

}  // namespace

// On any number of threads, with pieces small enough that their edges come often, and for
// any split of the feed: the bytes one thread writes, the statuses where it gives them,
// the counts it plots. Both against the format's literal coding too.
TEST(Ternary, EveryCoreWritesWhatOneDoes)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    std::mt19937 rng(29);
    const std::vector<std::vector<std::size_t>> splits = {{1 << 20}, {1}, {7, 1, 300}, {64, 65}};
    for (int round = 0; round < 40; ++round) {
        // Random lengths; stretches of 2s make runs of 0 bits across one, two and many
        // pieces; some inputs end in 2s, that is in 0 bits.
        Bytes input(rng() % (round < 30 ? 600 : 20000));
        const std::uint32_t twos = static_cast<std::uint32_t>(rng() % 5);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 5 < twos ? 2 : rng() % 3);
        if (round % 4 == 0 && !input.empty()) std::fill(input.end() - std::min<std::ptrdiff_t>(std::ssize(input), 40), input.end(), 2);
        const Bytes packed = encodeLiterally(input);
        const Fed onePack = feedGz2(true, input, 1, 0, {1 << 20});
        const Fed oneRestore = feedGz2(false, packed, 1, 0, {1 << 20});
        ASSERT_EQ(onePack.output, packed);
        ASSERT_EQ(oneRestore.output, input);
        // 64 threads, more than the machine may have, now and then: each stream starts its own.
        for (unsigned threads : {1u, 2u, 3u, round % 8 == 0 ? 64u : 4u})
            for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{13}}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(threads) + " threads, pieces of " +
                             std::to_string(piece));
                const auto& split = splits[static_cast<std::size_t>(round) % splits.size()];
                ASSERT_EQ(feedGz2(true, input, threads, piece, split).output, packed);
                ASSERT_EQ(feedGz2(false, packed, threads, piece, split).output, input);
            }
    }
}

// On more than 16 cores a restoring round, a piece for each, is larger than a batch: the
// codecs' own pieces then, over streams of several rounds.
TEST(Ternary, ManyCoresRestoreRoundsLargerThanABatch)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    std::mt19937 rng(43);
    Bytes input(9u << 20);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
    const Fed packed = feedGz2(true, input, 1, 0, {1 << 20});
    for (unsigned threads : {17u, 32u, 64u})
        for (const std::vector<std::size_t>& split : {std::vector<std::size_t>{std::size_t{1} << 30}, {(3u << 20) + 1}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, fed " + std::to_string(split[0]) + " at a time");
            const Fed restored = feedGz2(false, packed.output, threads, 0, split);
            ASSERT_TRUE(restored.output == input) << restored.output.size() << " bytes of " << input.size();
        }
}

// A byte above 2 in the first, a middle or the last piece: the same status from the same
// feed, the same counts; damaged streams and streams of any bytes: the same values.
TEST(Ternary, EveryCoreRefusesAndDamagesAsOneDoes)
{
    const PretendedCores cores(64);  // the counts above this machine's are what they say
    std::mt19937 rng(31);
    Bytes input(5000);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
    const std::vector<std::vector<std::size_t>> splits = {{1 << 20}, {100}, {1, 999}};
    for (const std::size_t at : {std::size_t{2}, std::size_t{2500}, std::size_t{4999}})
        for (const auto& split : splits) {
            Bytes bad = input;
            bad[at] = 7;
            const Fed one = feedGz2(true, bad, 1, 0, split);
            EXPECT_EQ(one.statuses.back(), Status::notTernary);
            for (unsigned threads : {2u, 3u, 64u}) {
                SCOPED_TRACE("a 7 at " + std::to_string(at) + ", " + std::to_string(threads) + " threads");
                EXPECT_TRUE(feedGz2(true, bad, threads, 50, split) == one);
            }
        }
    for (int round = 0; round < 200; ++round) {
        Bytes stream(rng() % 3000);
        for (auto& b : stream) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
        if (round % 3 == 0) stream.insert(stream.end(), rng() % 50, 0);  // 0 bits at the very end
        const std::vector<std::size_t> split{1 + rng() % 500};
        const Fed one = feedGz2(false, stream, 1, 0, split);
        for (unsigned threads : {2u, 3u, round % 20 == 0 ? 64u : 5u}) {
            SCOPED_TRACE("stream " + std::to_string(round) + ", " + std::to_string(threads) + " threads");
            ASSERT_TRUE(feedGz2(false, stream, threads, 1 + rng() % 40, split) == one);
        }
    }
}

// The fast roads of packing against the portable one: the compiler's vectors everywhere,
// and the processor's own where it has them.
TEST(Ternary, FastRoadsAgreeWithThePortableOne)
{
    if (ternaryAvx2Road() == nullptr) std::cout << "[  SKIPPED ] no AVX2 here: only the portable road and the vectors' are held\n";
    std::mt19937 rng(37);
    const std::vector<const TernaryRoad*> roads = allRoads();
    for (int round = 0; round < 100; ++round) {
        Bytes input(rng() % 5000);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
        if (round % 2 == 1 && !input.empty()) input[rng() % input.size()] = 3;
        const Fed portable = feedGz2(true, input, 1, 0, {1 << 20}, &ternaryPortableRoad);
        for (const TernaryRoad* road : roads)
            ASSERT_TRUE(portable == feedGz2(true, input, 1, 0, {1 << 20}, road)) << road->name << ", round " << round;
    }
}

// What a stream restores to, counted without restoring it, by every road, on any number
// of threads and pieces: runs of 0 bits of either parity within a word, across words and
// across pieces, streams that end in 0s or in no terminator, and none.
TEST(Ternary, TheCountOfValuesIsWhatRestoringGives)
{
    const PretendedCores cores(64);
    std::mt19937 rng(41);
    for (int round = 0; round < 300; ++round) {
        Bytes stream(rng() % (round < 250 ? 400 : 9000));
        const std::uint32_t zero = static_cast<std::uint32_t>(rng() % 8);  // how often a byte is 0
        for (auto& b : stream) b = static_cast<std::uint8_t>(rng() % 8 < zero ? 0 : rng());
        if (round % 3 == 0) stream.insert(stream.end(), rng() % 20, 0);  // 0 bits at the very end
        const std::size_t restored = feedGz2(false, stream, 1, 0, {1 << 20}).output.size();
        for (const TernaryRoad* road : allRoads())
            for (unsigned threads : {1u, 3u, round % 10 == 0 ? 64u : 2u})
                for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{0}}) {
                    SCOPED_TRACE("stream " + std::to_string(round) + ", road " + road->name + ", " + std::to_string(threads) +
                                 " threads, pieces of " + std::to_string(piece));
                    ASSERT_EQ(gzip2RestoredSize(stream.data(), stream.size(), threads, {road, piece}), restored);
                }
    }
    // Long runs of 0xFF, eight values a byte: the vectors' counts, summed in bytes, are at
    // their fullest there.
    for (const std::size_t n : {std::size_t{4096}, std::size_t{100003}}) {
        Bytes ones(n, 0xFF);
        ones[n / 2] = 0x01;
        const std::size_t restored = feedGz2(false, ones, 1, 0, {1 << 20}).output.size();
        ASSERT_GT(restored, 7 * n);  // nearly eight values a byte
        for (const TernaryRoad* road : allRoads())
            EXPECT_EQ(gzip2RestoredSize(ones.data(), ones.size(), 1, {road, 0}), restored) << road->name << ", " << n;
    }
}
