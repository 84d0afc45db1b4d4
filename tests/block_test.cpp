#include "formats/block.h"

#include <gtest/gtest.h>

#include <random>

#include "shared/steps.h"
#include "support/files.h"
#include "support/recorder.h"
#include "support/memory_steps.h"

using namespace Module1;

namespace {

const Plot noPlot = [](const Counts&) {};

Bytes block(const Vals& words)
{
    Bytes out;
    wordsToBytes(words, out);
    return out;
}

// All 256 words 'rest', but the first few.
Vals words(std::int32_t rest, const Vals& first = {})
{
    Vals w(256, rest);
    std::copy(first.begin(), first.end(), w.begin());
    return w;
}

Bytes repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::optional<Bytes> pack(const Bytes& input) { return runOnBytes(gzip3Step, input, noPlot); }
std::optional<Bytes> unpack(const Bytes& packed) { return runOnBytes(ungzip3Step, packed, noPlot); }

}  // namespace

TEST(Block, PacksToTheFormatsOwnExamplesAndBack)
{
    const struct {
        const char* name;
        Vals words;
        Bytes packed;
    } cases[] = {
        {"all 5", words(5), cat({repeat(0xFF, 32), {0x05}})},
        {"3, 30, 300", words(3, {3, 30, 300}), cat({{0xE5}, repeat(0xFF, 31), {0x07}, hex("C3 7B B4")})},
        {"eight 21s, N at offset 33", words(1, {21, 21, 21, 21, 21, 21, 21, 21}), cat({hex("AA AA"), repeat(0xFF, 31), {0x01}})},
    };
    for (const auto& c : cases) {
        Recorder rec;
        const std::optional<Bytes> packed = pack(block(c.words));
        ASSERT_TRUE(packed) << c.name;
        EXPECT_EQ(*packed, c.packed) << c.name;
        EXPECT_EQ(unpack(*packed), block(c.words)) << c.name;
        Bytes padded = *packed;
        padded.insert(padded.end(), 5, 0);
        EXPECT_EQ(unpack(padded), block(c.words)) << c.name << ", zero bytes appended";
        EXPECT_TRUE(rec.messages.empty()) << c.name;
    }
}

TEST(Block, LongestCodeAndOddLength)
{
    Recorder rec;
    // 65535 over m = 0: q = 3276, a = 273: 273 bits 0, a 1, then 255 codes of one bit.
    const Vals w = words(0, {65535});
    const std::optional<Bytes> packed = pack(block(w));
    ASSERT_TRUE(packed);
    EXPECT_EQ(Bytes(packed->begin(), packed->begin() + 34), repeat(0, 34));
    EXPECT_EQ((*packed)[34], 0xFE);  // bit 273 is bit 1 of byte 34
    EXPECT_EQ(unpack(*packed), block(w));

    Bytes odd = block(words(7, {300, 2}));
    odd.pop_back();  // 511 bytes: the last word's high byte is missing and counts 0
    const Bytes expected = block(words(7, {300, 2}));
    EXPECT_EQ(unpack(*pack(odd)), expected);
    EXPECT_TRUE(rec.messages.empty());
}

TEST(Block, FileCutAfterTheUnaryPartHasNumberZero)
{
    const Bytes cut = cat({{0xE5}, repeat(0xFF, 31), {0x07}});  // a = 0, 1, 2, 0, ...
    EXPECT_EQ(unpack(cut), block(words(0, {0, 20, 260})));
}

TEST(Block, RandomBlocksRoundTrip)
{
    Recorder rec;
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        Vals w(256);
        const std::uint32_t spread = round % 3 == 0 ? 20 : round % 3 == 1 ? 240 : 65536;
        for (auto& x : w) x = static_cast<std::int32_t>(rng() % spread);
        const std::int32_t m = static_cast<std::int32_t>(rng() % 12);
        for (auto& x : w) x = std::max(m, std::min(x, 65535));
        w[rng() % 256] = m;
        const std::optional<Bytes> packed = pack(block(w));
        ASSERT_TRUE(packed);
        EXPECT_NE(packed->back(), 0);
        EXPECT_EQ(unpack(*packed), block(w));
        const std::size_t chunk = 1 + static_cast<std::size_t>(round % 9);  // the chunks' edges anywhere
        EXPECT_EQ(runOnBytes(gzip3Step, block(w), noPlot, chunk), packed);
        EXPECT_EQ(runOnBytes(ungzip3Step, *packed, noPlot, chunk), block(w));
    }
    EXPECT_TRUE(rec.messages.empty());
}

namespace {

// The words of a file as the plot counts them: little-endian pairs, a last byte alone as
// the low byte of a word.
Counts wordCounts(const Bytes& file)
{
    Vals w;
    for (std::size_t i = 0; i < file.size(); i += 2) w.push_back(file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0));
    return countValues(w, 65536);
}

}  // namespace

// Every word of the file is plotted, refused or not, however long the file.
TEST(Block, RefusesWhatIsNoBlockAfterThePlot)
{
    Bytes longer = block(words(3));
    longer.insert(longer.end(), {0, 0, 0});
    std::mt19937 rng(9);
    Bytes huge(200001);
    for (auto& b : huge) b = static_cast<std::uint8_t>(rng());
    Bytes odd = block(words(7, {300, 2, 65535}));
    odd.pop_back();
    const struct {
        Bytes input;
        const char* report;  // none: packed
    } cases[] = {
        {block(words(12)), "минимум блока больше 11"},
        {Bytes(510, 0), "нужен блок из 256 слов"},
        {longer, "нужен блок из 256 слов"},
        {{}, "нужен блок из 256 слов"},
        {huge, "нужен блок из 256 слов"},
        {odd, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.input.size()) + " bytes");
        Recorder rec;
        std::vector<Counts> plotted;
        EXPECT_EQ(runOnBytes(gzip3Step, c.input, [&](const Counts& counts) { plotted.push_back(counts); }, 4097).has_value(),
                  c.report == nullptr);
        EXPECT_EQ(plotted, std::vector<Counts>{wordCounts(c.input)});
        EXPECT_EQ(rec.prompts(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

TEST(Block, RefusesDamagedFiles)
{
    const Bytes cases[] = {
        {},                                      // packing never writes an empty file
        repeat(0xFF, 31),                        // 248 codes, then the bits run out
        cat({repeat(0, 34), {0x04}, repeat(0xFF, 32)}),  // a = 274 gives a word above 65535
    };
    for (const Bytes& packed : cases) {
        Recorder rec;
        int plots = 0;
        EXPECT_EQ(runOnBytes(ungzip3Step, packed, [&plots](const Counts&) { ++plots; }), std::nullopt);
        EXPECT_EQ(plots, 0);
        EXPECT_EQ(rec.prompts(), std::vector<std::string>{"архив поврежден"});
    }
}

// Zero bytes after a block's number change nothing however many there are: only the
// number modulo the product of its radices counts.
TEST(Block, OverlongFilesRestoreFromTheRemainder)
{
    Recorder rec;
    const Vals w = words(3, {3, 30, 300, 65535 - 3});
    Bytes packed = *pack(block(w));
    packed.insert(packed.end(), 200000, 0);
    EXPECT_EQ(runOnBytes(ungzip3Step, packed, noPlot, 4096), block(w));
    EXPECT_TRUE(rec.messages.empty());
    // A unary part that never ends is damaged at once.
    EXPECT_EQ(runOnBytes(ungzip3Step, Bytes(200000, 0), noPlot), std::nullopt);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"архив поврежден"});
}
