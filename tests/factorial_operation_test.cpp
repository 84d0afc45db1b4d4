#include "app/factorial_operation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/files.h"
#include "tests/recorder.h"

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
    EXPECT_EQ(rec.messages, (std::vector<std::pair<std::string, std::string>>{
                                {"3628800", "10!="}, {"1", "0!="}, {"1", "-5!="}}));
    EXPECT_FALSE(exists("factorial.txt"));

    rec.messages.clear();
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
    EXPECT_EQ(getFile("factorial.txt").size(), 2568u);
}

TEST_F(FactorialButton, OutOfRangeComputesNothing)
{
    Recorder rec;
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
