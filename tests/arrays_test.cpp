/*
 * Checks that a successful conversion between bytes and values replaces the target's old contents,
 * and that erasing empties either kind.
 */
#include "core/arrays.h"

#include <gtest/gtest.h>


using namespace Module1;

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
    // vals still holds 256 entries, so this shows empty input clearing them.
    bytesToVals({}, vals);
    EXPECT_TRUE(vals.empty());
}

TEST(Arrays, ValueAbove255Overflows)
{
    Bytes out;
    EXPECT_TRUE(valsToBytes({0, 255}, out));
    EXPECT_EQ(out, (Bytes{0, 255}));
    // The 1 before 256 fits, so converting straight into out would already have changed it.
    EXPECT_FALSE(valsToBytes({1, 256, 2}, out));
    EXPECT_EQ(out, (Bytes{0, 255})) << "an overflow leaves the bytes";
}

TEST(Arrays, EraseEmpties)
{
    Bytes b{1, 2, 3};
    eraseArr(b);
    EXPECT_TRUE(b.empty());
    Vals v{1, 2};
    eraseArr(v);
    EXPECT_EQ(countVals(v), 0);
}
