/*
 * Feeds the factorial button's operation typed text and checks what the user would get: the
 * messages caught by a Recorder and the contents of factorial.txt. Short results appear in a
 * message, longer ones go to the file, and numbers out of range yield only an error. The last test
 * checks the reading and rounding of the typed number directly, without the button.
 */
#include "window/factorial_operation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/recorder.h"
#include "window/number_reader.h"

namespace {

// "factorial.txt" goes to the current folder: a fresh one for each test.
struct FactorialButton : ::testing::Test {
    InTempDir here;
};

}  // namespace

TEST_F(FactorialButton, ShortResultsAreShownLongOnesWritten)
{
    Recorder rec;
    factorialOperation("10");
    factorialOperation("abc");
    factorialOperation("-5");
    // The label carries the number as read, not the text typed: "abc" counts as 0, and a negative
    // n gives 1.
    EXPECT_EQ(rec.messages, (std::vector<std::pair<std::string, std::string>>{
                                {"3628800", "10!="}, {"1", "0!="}, {"1", "-5!="}}));
    EXPECT_FALSE(exists("factorial.txt"));

    rec.messages.clear();
    // 146! has 255 digits and still fits a message; 147! has 257 and is the first to go to the
    // file.
    factorialOperation("147");
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"результат записан в файл factorial.txt"});
    EXPECT_EQ(getFile("factorial.txt").size(), 257u);

    rec.messages.clear();
    factorialOperation("146");
    EXPECT_EQ(rec.messages.at(0).first.size(), 255u);
    EXPECT_EQ(getFile("factorial.txt").size(), 257u) << "a box leaves the file alone";

    rec.messages.clear();
    factorialOperation("1000");
    EXPECT_EQ(rec.prompts(), (std::vector<std::string>{"будет долго считать-прервать нельзя",
                                                       "результат записан в файл factorial.txt"}));
    // Exactly the digits of 1000!, so the 257 bytes of 147! were replaced, not appended to.
    EXPECT_EQ(getFile("factorial.txt").size(), 2568u);
}

TEST_F(FactorialButton, OutOfRangeComputesNothing)
{
    Recorder rec;
    // 8388609 is 2^23 + 1: it fits 32 bits, yet is refused like the two that don't.
    for (const char* text : {"9999999999", "8388609", "-2147483649"}) factorialOperation(text);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>(3, "n вне диапазона"));
    factorialOperation("-2147483648");
    EXPECT_EQ(rec.messages.back(), (std::pair<std::string, std::string>{"1", "-2147483648!="}));
    EXPECT_FALSE(exists("factorial.txt"));
}

TEST_F(FactorialButton, FileMessageOnlyOnceTheFileIsWritten)
{
    std::filesystem::create_directory("factorial.txt");  // no file can take the name
    Recorder rec;
    factorialOperation("147");
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
}

TEST(NumberReader, LenientReadingAndRounding)
{
    // Halves round to even (2.5 to 2, 3.5 to 4), blanks vanish even between digits, and reading
    // stops at the first character that doesn't fit, so "1e" is 1.
    const struct {
        std::string text;
        std::int32_t n;
    } cases[] = {
        {"10", 10}, {"0", 0}, {"1", 1}, {"-5", -5}, {"abc", 0}, {"", 0}, {"7abc", 7}, {"1 0", 10},
        {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {".5", 0}, {"1.5", 2}, {"\t1\n2 ", 12}, {"+8", 8}, {"-", 0},
        {"1e3", 1000}, {"15E-1", 2}, {"1e", 1}, {"2e+", 2}, {"  - 3", -3}, {"4,5", 4}, {"5.x", 5},
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"1e-400", 0},
        // Too small for a double is 0, not out of range.
        {"0." + std::string(400, '0') + "1", 0}, {"-0." + std::string(400, '0') + "7", 0},
        {"0.00000000001e-350", 0}, {"100000e-400", 0}, {std::string(100000, ' ') + "5", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(Module1::roundToInt32(Module1::readNumber(c.text)), c.n) << c.text;
    // 2147483647.5 rounds up to 2^31, one past INT32_MAX.
    for (const std::string& text : std::vector<std::string>{"9999999999", "-2147483649", "2147483647.5", "1e400", "-1e400",
                                                            "0.001e400", "1" + std::string(400, '0'),
                                                            "1" + std::string(400, '0') + "e-5"})
        EXPECT_EQ(Module1::roundToInt32(Module1::readNumber(text)), std::nullopt) << text;
}
