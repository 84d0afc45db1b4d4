#include "core/filetext.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "tests/files.h"
#include "tests/recorder.h"

using namespace Module1;

namespace {

Bytes allByteValues()
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    return all;
}

int filesIn(const TempDir& dir)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) n += entry.is_regular_file();
    return n;
}

}  // namespace

TEST(FileText, EveryByteValueSurvivesTextAndFile)
{
    Recorder rec;
    TempDir dir;
    const Bytes all = allByteValues();
    const std::string text = bytesToText(all);
    ASSERT_EQ(text.size(), 256u);
    Bytes back;
    textToBytes(text, back);
    EXPECT_EQ(back, all);

    ASSERT_TRUE(writeAll(dir / "all", text));
    EXPECT_EQ(getFile(dir / "all"), all);
    EXPECT_EQ(readAll(dir / "all"), text);
    EXPECT_TRUE(rec.messages.empty());
}

TEST(FileText, EmptyTextLeavesBytesAsTheyWere)
{
    Bytes b{1, 2, 3};
    textToBytes("", b);
    EXPECT_EQ(b, (Bytes{1, 2, 3}));
    EXPECT_EQ(bytesToText({}), "");
}

TEST(FileText, WriteReplacesTheWholeFile)
{
    Recorder rec;
    TempDir dir;
    const std::string name = dir / "f";
    putFile(name, Bytes(1000, 7));
    ::chmod(name.c_str(), 0640);
    ASSERT_TRUE(writeAll(name, "abc"));
    EXPECT_EQ(getFile(name), (Bytes{'a', 'b', 'c'}));
    ASSERT_TRUE(writeAll(name, ""));
    EXPECT_TRUE(getFile(name).empty());
    struct stat st {};
    ::stat(name.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its mode";
    EXPECT_EQ(filesIn(dir), 1) << "no temporary file is left behind";
    const std::string longest = dir / std::string(255, 'n');
    EXPECT_TRUE(writeAll(longest, "x"));
    EXPECT_EQ(getFile(longest), Bytes{'x'});
    EXPECT_TRUE(rec.messages.empty());
}

TEST(FileText, ReadingMissingEmptyAndUnreadableFiles)
{
    Recorder rec;
    TempDir dir;
    EXPECT_EQ(readAll(dir / "none"), std::nullopt);
    EXPECT_EQ(readAll(dir.path().string()), std::nullopt);  // a folder is no file
    EXPECT_EQ(readAll(""), std::nullopt);
    putFile(dir / "empty", {});
    EXPECT_EQ(readAll(dir / "empty"), "");
    EXPECT_EQ(rec.prompts(), (std::vector<std::string>{"нет файла", "нет файла", "нет файла"}));

    rec.messages.clear();
    EXPECT_EQ(readAll("/proc/self/mem"), std::nullopt);  // a file whose first byte cannot be read
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка чтения файла"});
}

TEST(FileText, FailedWritesReportAndLeaveTheOldFile)
{
    Recorder rec;
    TempDir dir;
    EXPECT_FALSE(writeAll(dir / "no/such/folder", "x"));
    EXPECT_FALSE(writeAll(dir.path().string(), "x"));
    EXPECT_FALSE(writeAll("", "x"));
    EXPECT_EQ(rec.prompts(), std::vector<std::string>(3, "ошибка записи файла"));

    // A disk that fills up halfway through the write.
    const std::string name = dir / "kept";
    putFile(name, {1, 2, 3});
    rec.messages.clear();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = writeAll(name, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
    EXPECT_EQ(getFile(name), (Bytes{1, 2, 3}));
    EXPECT_EQ(filesIn(dir), 1);
}
