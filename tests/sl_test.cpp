#include "longnum/sl.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/files.h"
#include "tests/recorder.h"

using namespace Module1;

TEST(SL, MultiplyTable)
{
    const struct {
        const char* name;
        SL num;
        std::int32_t osn, n;
        SL result;
        const char* report;
    } cases[] = {
        {"empty, 5, 0", {}, 5, 0, {0x00}, nullptr},
        {"empty, 256, 255", {}, 256, 255, {0xFF}, nullptr},
        {"FF, 256, 255", {0xFF}, 256, 255, {0xFF, 0xFF}, nullptr},
        {"FF FF, 2, 1", {0xFF, 0xFF}, 2, 1, {0xFF, 0xFF, 0x01}, nullptr},
        {"10, 20, 19", {0x10}, 20, 19, {0x53, 0x01}, nullptr},
        {"00, 7, 0", {0x00}, 7, 0, {0x00}, nullptr},
        {"top zeros stay", {0x05, 0x00, 0x00}, 100, 0, {0xF4, 0x01, 0x00}, nullptr},
        {"n >= osn", {}, 12, 12, {}, "err mulSL: n>=osn"},
        {"osn = 0", {0x03}, 0, 0, {0x03}, "err mulSL: osn=0"},
        // Eight digits and more go through the wide loop: carries must cross it.
        {"carry through the wide loop", hex("FF FF FF FF FF FF FF FF FF"), 256, 255, hex("FF FF FF FF FF FF FF FF FF FF"), nullptr},
        {"carry across a limb", hex("00 00 00 00 00 00 00 80 00"), 2, 1, hex("01 00 00 00 00 00 00 00 01"), nullptr},
        {"zeros by the largest base", hex("00 00 00 00 00 00 00 00 00 00 00 00"), 8388608, 0, hex("00 00 00 00 00 00 00 00 00 00 00 00"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        SL num = c.num;
        mulSL(num, c.osn, c.n);
        EXPECT_EQ(num, c.result);
        EXPECT_EQ(rec.prompts(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

TEST(SL, DivideTable)
{
    const struct {
        const char* name;
        SL num;
        std::int32_t d;
        SL result;
        std::int32_t r;
        const char* report;
    } cases[] = {
        {"0A 01 by 10", {0x0A, 0x01}, 10, {0x1A}, 6, nullptr},
        {"2C 01 by 10", {0x2C, 0x01}, 10, {0x1E}, 0, nullptr},
        {"FF FF FF by 256", {0xFF, 0xFF, 0xFF}, 256, {0xFF, 0xFF}, 255, nullptr},
        {"00 by 5", {0x00}, 5, {}, 0, nullptr},
        {"empty by 7", {}, 7, {}, 0, nullptr},
        {"05 00 by 1", {0x05, 0x00}, 1, {0x05}, 0, nullptr},
        {"by 0", {0x07}, 0, {0x07}, 0, "divSL на 0"},
        {"borrow across a limb", hex("01 00 00 00 00 00 00 00 01"), 2, hex("00 00 00 00 00 00 00 80"), 1, nullptr},
        {"by the largest divisor", hex("FF FF FF FF FF FF FF FF FF FF"), 8388608, hex("FF FF FF FF FF FF FF 01"), 8388607, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        SL num = c.num;
        EXPECT_EQ(divSL(num, c.d), c.r);
        EXPECT_EQ(num, c.result);
        EXPECT_EQ(rec.prompts(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

TEST(SL, TrimTable)
{
    const struct {
        const char* name;
        SL in, out;
    } cases[] = {{"all zero", {0, 0}, {}}, {"zeros on top", {1, 0, 0}, {1}}, {"zero at the bottom", {0, 1}, {0, 1}}, {"empty", {}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SL num = c.in;
        trimSL(num);
        EXPECT_EQ(num, c.out);
    }
}

// Byte-at-a-time multiplication as the digits are defined, to hold the wide loops against.
static void mulBytewise(SL& num, std::int32_t osn, std::int32_t n)
{
    if (num.empty()) num.push_back(0);
    std::int64_t carry = n;
    for (auto& d : num) {
        const std::int64_t b = d * std::int64_t{osn} + carry;
        d = static_cast<std::uint8_t>(b & 0xFF);
        carry = b >> 8;
    }
    for (; carry != 0; carry >>= 8) num.push_back(static_cast<std::uint8_t>(carry & 0xFF));
}

TEST(SL, PushedDigitsPopBackInReverse)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<std::int32_t, std::int32_t>> pushed;  // radix, digit
        SL num;
        SL reference;
        const int count = 1 + static_cast<int>(rng() % 300);
        for (int k = 0; k < count; ++k) {
            const std::int32_t radix = 1 + static_cast<std::int32_t>(rng() % (round % 2 ? 8388608 : 300));
            const std::int32_t digit = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(radix));
            mulSL(num, radix, digit);
            mulBytewise(reference, radix, digit);
            pushed.emplace_back(radix, digit);
        }
        ASSERT_EQ(num, reference);
        for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) ASSERT_EQ(divSL(num, it->first), it->second);
        EXPECT_TRUE(num.empty());
    }
}
