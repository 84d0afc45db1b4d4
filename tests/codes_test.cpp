/*
 * Pins down the bit layout of the codes against literal bit vectors, for single codes at a cursor
 * and for whole lists of values at one width. A fixed code puts its lowest bit first; a unary code
 * of v is v zeros and a closing 1. The caller's cursor moves past each code, so successive calls
 * continue where the last one stopped.
 */
#include "bits/codes.h"

#include <gtest/gtest.h>

#include <string>


using namespace Module1;

namespace {

struct Write {
    std::int32_t v;
    std::uint8_t sel;
};

}  // namespace

TEST(Codes, WritesTable)
{
    const struct {
        const char* name;
        Bits start;
        std::int32_t cursor;
        std::vector<Write> writes;
        Bits bits;
        std::int32_t end;
        bool sound;  // false: a misuse that no input of the formats reaches
    } cases[] = {
        {"unary 0 then 3", {}, 0, {{0, unary}, {3, unary}}, {1, 0, 0, 0, 1}, 5, true},
        {"fixed 6 in 4", {}, 0, {{6, 4}}, {0, 1, 1, 0}, 4, true},
        {"5 does not fit 2 bits", {}, 0, {{5, 2}}, {1, 0}, 2, false},
        {"16 bits are fine", {}, 0, {{0, 16}}, Bits(16, 0), 16, true},
        {"17 bits are reported, still written", {}, 0, {{1, 17}}, [] { Bits b(17, 0); b[0] = 1; return b; }(), 17,
         false},
        {"growth counts from the old end", {0}, 0, {{0, 2}, {0, unary}}, {0, 0, 1}, 3, true},
        {"negative: magnitude", {}, 0, {{-5, 4}}, {1, 0, 1, 0}, 4, false},
        {"selector 0 writes nothing", {1}, 1, {{7, 0}}, {1}, 1, true},
        {"written over, not inserted", {1, 1, 1, 1, 1}, 1, {{2, unary}}, {1, 0, 0, 1, 1}, 4, true},
    };
    for (const auto& c : cases) {
        Bits b = c.start;
        std::int32_t cursor = c.cursor;
        bool sound = true;
        // writeCode stands left of && so that every write still runs after an unsound one.
        for (const Write& w : c.writes) sound = writeCode(b, w.v, w.sel, cursor) && sound;
        EXPECT_EQ(b, c.bits) << c.name;
        EXPECT_EQ(cursor, c.end) << c.name;
        EXPECT_EQ(sound, c.sound) << c.name;
    }
}

TEST(Codes, UnaryReadsAndTheirEnd)
{
    const Bits b{0, 0, 1, 1};
    std::int32_t c = 0;
    EXPECT_EQ(readCode(b, unary, c), 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(readCode(b, unary, c), 0);
    EXPECT_EQ(c, 4);
    EXPECT_EQ(readCode(b, unary, c), -1);
    EXPECT_EQ(c, 4);

    // A run of zeros with no closing 1 gives -1, yet the cursor still moves to the end.
    c = 1;
    EXPECT_EQ(readCode({1, 0, 0}, unary, c), -1);
    EXPECT_EQ(c, 3);
    c = 0;
    EXPECT_EQ(readCode({}, unary, c), -1);
    EXPECT_EQ(c, 0);
}

TEST(Codes, FixedReadsPastTheEndCountZero)
{
    // Bits 2 and 3 give 1 + 2 = 3; the two missing ones count as 0, and the cursor goes on to 6,
    // past the size of 4.
    std::int32_t c = 2;
    EXPECT_EQ(readCode({1, 0, 1, 1}, 4, c), 3);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(readCode({1, 0, 1, 1}, 0, c), 0);
    EXPECT_EQ(c, 6);
    c = 0;
    EXPECT_EQ(readCode({0, 1, 1, 0, 1}, 5, c), 22);
}

TEST(Codes, SpreadingAndGathering)
{
    Bits b;
    EXPECT_FALSE(valsToBits({5, 256}, b, 8)) << "256 is wider than 8 bits";
    EXPECT_EQ(b, (Bits{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    b = {1, 1};
    EXPECT_FALSE(valsToBits({1}, b, 0));
    EXPECT_EQ(b, (Bits{1, 1}));

    // The last three bits form a short value: 1 + 4 = 5.
    const Bits eleven{1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    Vals v;
    EXPECT_TRUE(bitsToVals(eleven, v, 8));
    EXPECT_EQ(v, (Vals{129, 5}));
    EXPECT_EQ(eleven.size(), 11u);
    bitsToVals({}, v, 8);
    EXPECT_TRUE(v.empty());

    Vals all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = i;
    valsToBits(all, b, 8);
    bitsToVals(b, v, 8);
    EXPECT_EQ(v, all);

    EXPECT_TRUE(valsToBits(all, b, 8));
    EXPECT_FALSE(bitsToVals(eleven, v, 0)) << "width 0";
    EXPECT_EQ(v, all) << "width 0 leaves the values";
}
