#include "core/arrays.h"

#include <gtest/gtest.h>

#include "tests/recorder.h"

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
    EXPECT_TRUE(b.empty());
    Vals v{1, 2};
    eraseArr(v);
    EXPECT_EQ(countVals(v), 0);
}
