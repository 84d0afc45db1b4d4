#include "shared/filetext.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "shared/cleanup.h"
#include "shared/output_file.h"
#include "shared/stream.h"
#include "support/files.h"
#include "support/memory_steps.h"
#include "support/recorder.h"
#include "shared/test_switches.h"
#include "support/switches.h"

using namespace Module1;

namespace {

Bytes allByteValues()
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    return all;
}

// The file as the window reads it, in chunks; none when opening or reading failed.
std::optional<std::string> readThrough(const std::string& path)
{
    const std::unique_ptr<FdSource> in = openSource(path, false);
    if (!in) return std::nullopt;
    std::string text;
    forEachChunk(*in, [&text](const std::uint8_t* chunk, std::size_t n) {
        text.append(reinterpret_cast<const char*>(chunk), n);
    });
    if (in->failed()) {
        reportFailure(Message::readFailed, in->why());  // as the frame does
        return std::nullopt;
    }
    return text;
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
    ASSERT_TRUE(writeAll(dir / "all", std::string(all.begin(), all.end())));
    EXPECT_EQ(getFile(dir / "all"), all);
    EXPECT_EQ(readThrough(dir / "all"), std::string(all.begin(), all.end()));
    EXPECT_TRUE(rec.messages.empty());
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
    EXPECT_EQ(readThrough(dir / "none"), std::nullopt);
    EXPECT_EQ(readThrough(dir.path().string()), std::nullopt);  // a folder is no file
    EXPECT_EQ(readThrough(""), std::nullopt);
    putFile(dir / "empty", {});
    EXPECT_EQ(readThrough(dir / "empty"), "");
    EXPECT_EQ(rec.prompts(), (std::vector<std::string>{"нет файла", "нет файла", "нет файла"}));

    rec.messages.clear();
    EXPECT_EQ(readThrough("/proc/self/mem"), std::nullopt);  // a file whose first byte cannot be read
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
    {
        DiskFullAt full(4096);
        EXPECT_FALSE(writeAll(name, std::string(100000, 'x')));
    }
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
    EXPECT_EQ(getFile(name), (Bytes{1, 2, 3}));
    EXPECT_EQ(filesIn(dir), 1);
}

namespace {

// Runs check as an ordinary user, in a child process when the test runs as root (who
// may write any file), and says whether it held.
bool asOrdinaryUser(const std::function<bool()>& check)
{
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool held = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        std::_Exit(held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> namesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(FileText, ProtectedFilesAreKeptAndModesAreSafe)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);  // the folder lets anyone replace a file in it
    const std::string kept = dir / "r1.gz2";
    putFile(kept, {1, 2, 3});
    ::chmod(kept.c_str(), 0444);
    EXPECT_TRUE(asOrdinaryUser([&] {
        Recorder rec;
        return !writeAll(kept, "new") && rec.prompts() == std::vector<std::string>{"ошибка записи файла"};
    })) << "a file the user may not write is left as it is";
    EXPECT_EQ(getFile(kept), (Bytes{1, 2, 3}));

    Recorder rec;
    // The umask as the program read it at its start; a new process tries others.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    const struct {
        const char* name;
        mode_t before;  // 0: no file before
        mode_t after;
    } cases[] = {
        {"setuid and setgid are dropped, and no bit is added", 06755, 0644 & ~umask},
        {"sticky is dropped", 01644, 0644 & ~umask},
        {"a private file stays private", 0600, 0600 & ~umask},
        {"a new file follows the umask", 0, 0666 & ~umask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir / c.name;
        if (c.before != 0) {
            putFile(name, {9});
            ::chmod(name.c_str(), c.before);
        }
        EXPECT_TRUE(writeAll(name, "x"));
        EXPECT_EQ(modeOf(name), c.after);
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST(FileText, ImmutableFileIsKept)
{
    TempDir dir;
    const std::string name = dir / "locked";
    putFile(name, {1});
    const int fd = ::open(name.c_str(), O_RDONLY);
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    if (!locked) GTEST_SKIP() << "marking a file immutable needs root and a file system with the flag";
    Recorder rec;
    EXPECT_FALSE(writeAll(name, "x"));
    const int again = ::open(name.c_str(), O_RDONLY);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(again, FS_IOC_SETFLAGS, &flags);
    ::close(again);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
    EXPECT_EQ(getFile(name), Bytes{1});
}

// Without leave to replace, a name that appears while the output is made is kept, and
// the output fails, leaving no hidden file; with leave, a link in the output's place is
// replaced by the file, whose mode is no wider than the link's target allowed.
TEST(FileText, NamesThatAppearAndLinksInTheWay)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a hidden name of its own" : "an unnamed file");
        const Switched<bool> temporaries(useNamedTemporaries, named, false);
        TempDir dir;
        {
            OutputFile out(dir / "late", OutputRules{nullptr, false});
            ASSERT_TRUE(out.ok());
            EXPECT_TRUE(out.write("new", 3));
            putFile(dir / "late", {9});
            EXPECT_FALSE(out.commit());
            EXPECT_EQ(out.error(), EEXIST);
        }
        EXPECT_EQ(getFile(dir / "late"), Bytes{9});
        EXPECT_EQ(filesIn(dir), 1) << "a hidden file was left";
        putFile(dir / "target", {7});
        ::chmod((dir / "target").c_str(), 0600);
        std::filesystem::create_symlink("target", dir / "link");
        struct stat input {};
        input.st_mode = S_IFREG | 0644;
        input.st_uid = ::geteuid();
        input.st_gid = ::getegid();
        {
            OutputFile out(dir / "link", OutputRules{&input, true});
            ASSERT_TRUE(out.ok());
            EXPECT_TRUE(out.write("x", 1) && out.commit());
        }
        struct stat st {};
        ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(getFile(dir / "target"), Bytes{7});
    }
}

// Where a child tells that its output is open.
namespace {
int openedSays = -1;
}

// A logout or a shutdown in the middle of a write leaves the folder as it was: the signal
// comes while the output is open, unnamed or under its hidden name.
TEST(FileText, SignalDuringAWriteLeavesNothingBehind)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    for (const bool named : {false, true}) {
        SCOPED_TRACE(std::string(named ? "a hidden name of its own" : "an unnamed file") + ", " + strsignal(signal));
        TempDir dir;
        putFile(dir / "big", {7});
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            installSignalCleanup();
            useNamedTemporaries(named);
            // Says so once its file is open, and waits there for the signal.
            openedSays = ready[1];
            onOutputOpened([] {
                (void)!::write(openedSays, "r", 1);
                for (;;) ::pause();
            });
            writeAll(dir / "big", "contents");
            std::_Exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "it ended before the signal";
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"big"});
        EXPECT_EQ(getFile(dir / "big"), Bytes{7});
    }
}

TEST(FileText, NamesThatAreNoFiles)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string null = ownDevice(dir, "/dev/null");
    const struct {
        std::string name;
        const char* read;  // what reading it says
        bool writable;
    } cases[] = {
        {fifo, "ошибка чтения файла", false},
        {null, "ошибка чтения файла", false},
        {ownDevice(dir, "/dev/zero"), "ошибка чтения файла", false},
        {dir.path().string(), "нет файла", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        EXPECT_EQ(readThrough(c.name), std::nullopt);  // at once: nothing is opened
        EXPECT_FALSE(writeAll(c.name, "x")) << "only a file is replaced";
        EXPECT_EQ(rec.prompts(), (std::vector<std::string>{c.read, "ошибка записи файла"}));
    }
    struct stat st {};
    EXPECT_EQ(::stat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}
