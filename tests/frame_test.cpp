#include "core/frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/platform.h"
#include "tests/files.h"
#include "tests/recorder.h"

using namespace Module1;

namespace {

int stepCalls = 0;

std::optional<Bytes> reverseStep(Bytes& input, const Plot& plot)
{
    ++stepCalls;
    plotSorted({3, 1, 2}, plot);
    return Bytes(input.rbegin(), input.rend());
}

std::optional<Bytes> refusingStep(Bytes&, const Plot&)
{
    ++stepCalls;
    report("не то");
    return std::nullopt;
}

const FileOperation reverse{".in", ".out", reverseStep};
const FileOperation refuse{".in", ".out", refusingStep};

struct Frame : ::testing::Test {
    void SetUp() override { stepCalls = 0; }
    Recorder rec;
    TempDir dir;
    std::vector<Vals> plotted;
    Plot plot = [this](const Vals& v) { plotted.push_back(v); };
};

}  // namespace

TEST_F(Frame, ReadsStepsWritesThenSaysOk)
{
    putFile(dir / "a.txt.in", {1, 2, 3});
    runFileOperation(reverse, dir / "a.txt", plot);
    EXPECT_EQ(getFile(dir / "a.txt.out"), (Bytes{3, 2, 1}));
    EXPECT_EQ(plotted, std::vector<Vals>{(Vals{1, 2, 3})});
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ok"});
}

TEST_F(Frame, MissingInputEndsAfterItsReport)
{
    putFile(dir / "a.out", {9});
    runFileOperation(reverse, dir / "a", plot);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"нет файла"});
    EXPECT_EQ(stepCalls, 0);
    EXPECT_EQ(getFile(dir / "a.out"), Bytes{9});
}

TEST_F(Frame, RefusedStepWritesNothing)
{
    putFile(dir / "a.in", {1});
    runFileOperation(refuse, dir / "a", plot);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"не то"});
    EXPECT_FALSE(exists(dir / "a.out"));
}

TEST_F(Frame, FailedWriteGetsNoOk)
{
    putFile(dir / "a.in", {1});
    std::filesystem::create_directory(dir / "a.out");
    runFileOperation(reverse, dir / "a", plot);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
}

TEST_F(Frame, EmptyBaseWritesNothing)
{
    InTempDir here;
    putFile(".in", {1});
    runFileOperation(reverse, "", plot);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
    EXPECT_FALSE(exists(".out"));
}
