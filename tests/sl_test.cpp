/*
 * Holds mulSL, divSL and trimSL to worked tables, then to each other. A number is a row of
 * base-256 digits, lowest first, so {0x2C, 0x01} is 300; mulSL turns num into num * osn + n, and
 * divSL leaves the quotient in num and returns the remainder. The last test pushes random digits
 * with mulSL, checks the number against mulBytewise and takes the digits off with divSL.
 */
#include "longnum/sl.h"

#include <gtest/gtest.h>

#include <random>

#include "support/files.h"

using namespace Module1;

TEST(SL, MultiplyTable)
{
    // 0x10 is 16, and 16 * 20 + 19 = 339 = 0x0153, stored as 53 01. An empty number counts as
    // zero, yet a valid call leaves at least one digit; a misuse must leave num as it was.
    const struct {
        const char* name;
        SL num;
        std::int32_t osn, n;
        SL result;
        bool misuse;  // no input of the formats reaches it
    } cases[] = {
        {"empty, 5, 0", {}, 5, 0, {0x00}, false},
        {"empty, 256, 255", {}, 256, 255, {0xFF}, false},
        {"FF, 256, 255", {0xFF}, 256, 255, {0xFF, 0xFF}, false},
        {"FF FF, 2, 1", {0xFF, 0xFF}, 2, 1, {0xFF, 0xFF, 0x01}, false},
        {"10, 20, 19", {0x10}, 20, 19, {0x53, 0x01}, false},
        {"00, 7, 0", {0x00}, 7, 0, {0x00}, false},
        {"top zeros stay", {0x05, 0x00, 0x00}, 100, 0, {0xF4, 0x01, 0x00}, false},
        {"n >= osn", {}, 12, 12, {}, true},
        {"osn = 0", {0x03}, 0, 0, {0x03}, true},
        // Eight digits and more go through the wide loop: carries must cross it.
        {"carry through the wide loop", hex("FF FF FF FF FF FF FF FF FF"), 256, 255, hex("FF FF FF FF FF FF FF FF FF FF"), false},
        {"carry across a limb", hex("00 00 00 00 00 00 00 80 00"), 2, 1, hex("01 00 00 00 00 00 00 00 01"), false},
        {"zeros by the largest base", hex("00 00 00 00 00 00 00 00 00 00 00 00"), 8388608, 0, hex("00 00 00 00 00 00 00 00 00 00 00 00"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SL num = c.num;
        EXPECT_EQ(mulSL(num, c.osn, c.n), !c.misuse);
        EXPECT_EQ(num, c.result);
    }
}

TEST(SL, DivideTable)
{
    // 0A 01 is 266, so by 10 it leaves 26 (0x1A) and returns 6. A zero quotient is empty, while
    // mulSL keeps zeros on top.
    const struct {
        const char* name;
        SL num;
        std::int32_t d;
        SL result;
        std::int32_t r;
    } cases[] = {
        {"0A 01 by 10", {0x0A, 0x01}, 10, {0x1A}, 6},
        {"2C 01 by 10", {0x2C, 0x01}, 10, {0x1E}, 0},
        {"FF FF FF by 256", {0xFF, 0xFF, 0xFF}, 256, {0xFF, 0xFF}, 255},
        {"00 by 5", {0x00}, 5, {}, 0},
        {"empty by 7", {}, 7, {}, 0},
        {"05 00 by 1", {0x05, 0x00}, 1, {0x05}, 0},
        {"by 0: a misuse, nothing happens", {0x07}, 0, {0x07}, 0},
        {"borrow across a limb", hex("01 00 00 00 00 00 00 00 01"), 2, hex("00 00 00 00 00 00 00 80"), 1},
        {"by the largest divisor", hex("FF FF FF FF FF FF FF FF FF FF"), 8388608, hex("FF FF FF FF FF FF FF 01"), 8388607},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SL num = c.num;
        EXPECT_EQ(divSL(num, c.d), c.r);
        EXPECT_EQ(num, c.result);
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
    // Without this digit an empty number with n = 0 would stay empty, where mulSL gives {0x00}.
    if (num.empty()) num.push_back(0);
    std::int64_t carry = n;
    for (auto& d : num) {
        // With n below osn, b is at most 256 * osn - 1, so the carry stays below osn at every
        // digit.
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
            // A radix of at least 1 and a digit below it keep each call clear of the misuse cases.
            // Odd rounds reach up to the largest base, even ones stay within 300.
            const std::int32_t radix = 1 + static_cast<std::int32_t>(rng() % (round % 2 ? 8388608 : 300));
            const std::int32_t digit = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(radix));
            mulSL(num, radix, digit);
            mulBytewise(reference, radix, digit);
            pushed.emplace_back(radix, digit);
        }
        ASSERT_EQ(num, reference);
        // The digit pushed last is the first remainder: 3 in radix 10, then 5 in radix 7, make 3 *
        // 7 + 5 = 26, and 26 by 7 returns 5 and leaves 3.
        for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) ASSERT_EQ(divSL(num, it->first), it->second);
        EXPECT_TRUE(num.empty());
    }
}
