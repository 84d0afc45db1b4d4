#include "core/arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/recorder.h"

using namespace Module1;

TEST(Arrays, CountsAndLargestOfEmptyAndSmallArrays)
{
    EXPECT_EQ(countBytes({}), 0);
    EXPECT_EQ(countVals({}), 0);
    EXPECT_EQ(maxVal({}), 0);
    EXPECT_EQ(maxVal({5}), 5);
    EXPECT_EQ(maxVal({-5, -3}), -3);
    EXPECT_EQ(maxVal({1, 9, 3, 9, -2}), 9);
}

TEST(Arrays, SortTable)
{
    const struct {
        const char* name;
        Vals in, out;
    } cases[] = {
        {"empty", {}, {}},
        {"one", {7}, {7}},
        {"three", {3, 1, 2}, {1, 2, 3}},
        {"all equal", {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}},
        {"too wide to count", {-1, INT32_MAX, INT32_MIN, 0}, {INT32_MIN, -1, 0, INT32_MAX}},
        {"words", {65535, 0, 300, 2}, {0, 2, 300, 65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vals v = c.in;
        sortVals(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(Arrays, SortAgreesWithStandardSortOnRandomArrays)
{
    std::mt19937 rng(7);
    for (const std::int32_t spread : {3, 256, 65536, 1 << 30}) {
        for (const int n : {2, 17, 1000, 100000}) {
            Vals v(static_cast<std::size_t>(n));
            for (auto& x : v) x = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(spread)) - spread / 4;
            Vals expected = v;
            std::sort(expected.begin(), expected.end());
            sortVals(v);
            EXPECT_EQ(v, expected) << "spread " << spread << ", n " << n;
        }
    }
}

TEST(Arrays, QuickSortSortsOnlyItsStretch)
{
    Vals v{9, 5, 3, 8, 1, 0};
    quickSort(v, 1, 4);
    EXPECT_EQ(v, (Vals{9, 1, 3, 5, 8, 0}));
    Vals sorted{1, 2, 3, 4, 5, 6, 7, 8};  // already sorted, and reversed: no deep recursion either way
    quickSort(sorted, 0, 7);
    EXPECT_EQ(sorted, (Vals{1, 2, 3, 4, 5, 6, 7, 8}));
    Vals reversed(200000);
    for (std::size_t i = 0; i < reversed.size(); ++i) reversed[i] = static_cast<std::int32_t>(2000000 - 10 * i);
    quickSort(reversed, 0, countVals(reversed) - 1);
    EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));
}

TEST(Arrays, BytesAndValsConvertBothWays)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Vals vals{1, 2, 3};
    bytesToVals(all, vals);
    ASSERT_EQ(vals.size(), 256u);
    EXPECT_EQ(vals[255], 255);
    Bytes back{9};
    valsToBytes(vals, back);
    EXPECT_EQ(back, all);
    bytesToVals({}, vals);
    EXPECT_TRUE(vals.empty());
}

TEST(Arrays, ValueAbove255EndsTheProgram)
{
    Recorder rec;
    Bytes out;
    valsToBytes({0, 255}, out);
    EXPECT_EQ(out, (Bytes{0, 255}));
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_THROW(valsToBytes({1, 256, 2}, out), ProgramEnded);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"переполнение"});
}

TEST(Arrays, EraseEmpties)
{
    Bytes b{1, 2, 3};
    eraseArr(b);
    EXPECT_EQ(countBytes(b), 0);
}
