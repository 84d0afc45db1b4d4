#include "shared/frame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>
#include <utility>

#include "shared/platform.h"
#include "shared/steps.h"
#include "shared/work_threads.h"
#include "support/files.h"
#include "support/recorder.h"
#include "support/memory_steps.h"
#include "support/switches.h"

using namespace Module1;

namespace {

int stepCalls = 0;
std::string changeCommand;  // what changes the input in the middle of its reading

Bytes readWhole(Source& in)
{
    Bytes all;
    forEachChunk(in, [&all](const std::uint8_t* chunk, std::size_t n) { all.insert(all.end(), chunk, chunk + n); });
    return all;
}

bool reverseStep(Source& in, Sink& out, const Plot& plot)
{
    ++stepCalls;
    const Bytes all = readWhole(in);
    plot(countValues({3, 1, 2}, 4));
    const Bytes reversed(all.rbegin(), all.rend());
    out.write(reversed.data(), reversed.size());
    return true;
}

bool refusingStep(Source& in, Sink&, const Plot&)
{
    ++stepCalls;
    readWhole(in);
    report("не то");
    return false;
}

// Gives a few bytes, then fails as a disk with a bad sector would.
class FailingSource final : public Source {
protected:
    std::int64_t readSome(std::uint8_t* buffer, std::size_t max) override
    {
        if (calls_++ > 0) return -1;
        buffer[0] = 1;
        return max > 0 ? 1 : 0;
    }

private:
    int calls_ = 0;
};

// Two jobs that must run at once: each arrives and waits for the other, and whether they
// met is kept. Jobs that run one after the other never meet: the first leaves when its
// wait runs out, and the second waits alone.
class Meeting {
public:
    void arrive(int who)
    {
        std::unique_lock<std::mutex> lock(m_);
        if (met_) return;
        here_[who] = true;
        cv_.notify_all();
        met_ = cv_.wait_for(lock, std::chrono::seconds(10), [&] { return met_ || here_[1 - who]; });
        here_[who] = false;
        cv_.notify_all();
    }
    bool met()
    {
        const std::lock_guard<std::mutex> lock(m_);
        return met_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool here_[2] = {false, false};
    bool met_ = false;
};

// Bytes in memory that stand for a large regular file, given out a chunk at a time; the
// read of chunk 'meetAt' (from 0) waits at the meeting.
class LargeFileSource final : public Source {
public:
    LargeFileSource(const Bytes& bytes, Meeting& meeting, int meetAt) : bytes_(bytes), meeting_(meeting), meetAt_(meetAt)
    {
        file_.st_mode = S_IFREG | 0644;
        file_.st_size = static_cast<off_t>(bytes.size());
    }
    const struct stat* file() const override { return &file_; }

protected:
    std::int64_t readSome(std::uint8_t* buffer, std::size_t max) override
    {
        if (reads_++ == meetAt_) meeting_.arrive(0);
        const std::size_t n = std::min(max, bytes_.size() - at_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    const Bytes& bytes_;
    Meeting& meeting_;
    int meetAt_;
    int reads_ = 0;
    std::size_t at_ = 0;
    struct stat file_ {};
};

// A sink as slow as a file, whose first write waits at the meeting.
class SlowSink final : public Sink {
public:
    explicit SlowSink(Meeting& meeting) : meeting_(meeting) {}
    bool slowWrites() const override { return true; }
    Bytes bytes;

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override
    {
        if (bytes.empty()) meeting_.arrive(1);
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }

private:
    Meeting& meeting_;
};

const FileOperation reverse{".in", ".out", reverseStep};
const FileOperation refuse{".in", ".out", refusingStep};
// Steps that fail as no step should: out of memory, and by a fault of their own.
const FileOperation starve{".in", ".out", [](Source&, Sink&, const Plot&) -> bool { throw std::bad_alloc(); }};
const FileOperation fault{".in", ".out", [](Source&, Sink&, const Plot&) -> bool { throw std::logic_error("a fault"); }};

struct Frame : ::testing::Test {
    void SetUp() override { stepCalls = 0; }
    Recorder rec;
    TempDir dir;
    std::vector<Counts> plotted;
    Plot plot = [this](const Counts& c) { plotted.push_back(c); };
};

}  // namespace

TEST_F(Frame, ReadsStepsWritesThenSaysOk)
{
    putFile(dir / "a.txt.in", {1, 2, 3});
    runFileOperation(reverse, dir / "a.txt", plot);
    EXPECT_EQ(getFile(dir / "a.txt.out"), (Bytes{3, 2, 1}));
    EXPECT_EQ(plotted, std::vector<Counts>{(Counts{0, 1, 1, 1})});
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

// What the frame says of an exception is what the library's border would: memory, or a
// fault, never the end of the program; and nothing is written.
TEST_F(Frame, ExceptionsOfAStepAreSaidAsTheLibrarySaysThem)
{
    putFile(dir / "a.in", {1});
    for (const auto& [op, said] : {std::pair{&starve, "не хватает памяти"}, std::pair{&fault, "внутренняя ошибка библиотеки"}}) {
        rec.messages.clear();
        EXPECT_FALSE(runFileOperation(*op, dir / "a", plot));
        EXPECT_EQ(rec.prompts(), std::vector<std::string>{said});
        EXPECT_FALSE(exists(dir / "a.out"));
    }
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

TEST_F(Frame, FaultsMidStreamLeaveNothingAndTheOldFileAsItWas)
{
    // A disk that fills up in the middle of the output.
    putFile(dir / "a.in", Bytes(400000, 'y'));
    putFile(dir / "a.out", {9});
    {
        DiskFullAt full(100000);
        EXPECT_FALSE(runFileOperation(reverse, dir / "a", plot));
    }
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка записи файла"});
    EXPECT_EQ(plotted.size(), 1u) << "the plot comes first";
    EXPECT_EQ(getFile(dir / "a.out"), Bytes{9});

    // A read that fails after the first bytes.
    rec.messages.clear();
    plotted.clear();
    const Ends failing{[] { return std::unique_ptr<Source>(std::make_unique<FailingSource>()); },
                       [&](const Source&) { return std::unique_ptr<Sink>(std::make_unique<FileSink>(dir / "a.out")); }};
    EXPECT_FALSE(runStep(reverse, failing, plot));
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка чтения файла"});
    EXPECT_EQ(getFile(dir / "a.out"), Bytes{9});
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.in", "a.out"})) << "no temporary file is left";
}

// The window's outputs take the input's permission bits, no more than the file they
// replace had, and its times: packing never publishes a private file.
TEST_F(Frame, OutputTakesTheInputsModeAndTime)
{
    const struct {
        mode_t input;
        mode_t replaced;  // 0: no output before
        mode_t output;
    } cases[] = {
        {0600, 0, 0600}, {0640, 0, 0640}, {0644, 0, 0644}, {0755, 0, 0755}, {04755, 0, 0755},
        {0644, 0600, 0600}, {0600, 0644, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.input) + " over " + std::to_string(c.replaced));
        putFile(dir / "m.in", {1, 2});
        ::chmod((dir / "m.in").c_str(), c.input);
        const struct timespec times[2] = {{1000000000, 5}, {1234567890, 123456789}};
        ::utimensat(AT_FDCWD, (dir / "m.in").c_str(), times, 0);
        std::remove((dir / "m.out").c_str());
        if (c.replaced != 0) {
            putFile(dir / "m.out", {9});
            ::chmod((dir / "m.out").c_str(), c.replaced);
        }
        ASSERT_TRUE(runFileOperation(reverse, dir / "m", plot));
        struct stat st {};
        ASSERT_EQ(::stat((dir / "m.out").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.output);
        EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    }
}

// A file cut or grown by another process while it is read gives a read error and no
// output: what was read matches neither its old contents nor its new ones.
TEST_F(Frame, InputChangedWhileReadIsAReadError)
{
    for (const char* change : {"truncate -s 1000", "truncate -s +1000"}) {
        SCOPED_TRACE(change);
        rec.messages.clear();
        putFile(dir / "c.in", Bytes(3 * chunkSize, 1));
        const std::string command = std::string(change) + " '" + (dir / "c.in") + "'";
        const FileOperation changing{".in", ".out", [](Source& in, Sink& out, const Plot&) {
                                         std::vector<std::uint8_t> chunk(chunkSize);
                                         in.read(chunk.data(), chunk.size());
                                         // Another process changes the file between two reads.
                                         if (std::system(changeCommand.c_str()) != 0) return false;
                                         while (in.read(chunk.data(), chunk.size()) > 0) out.write(chunk.data(), 1);
                                         return true;
                                     }};
        changeCommand = command;
        EXPECT_FALSE(runFileOperation(changing, dir / "c", plot));
        EXPECT_EQ(rec.prompts(), std::vector<std::string>{"ошибка чтения файла"});
        EXPECT_FALSE(exists(dir / "c.out"));
    }
}

// A file of several chunks is read ahead while the last chunk packs, and its output
// written while the next one packs, where there are threads for it: the same bytes as on
// one thread, every chunk plotted, and a refusal in the last chunk still found. A file of
// whole chunks ends in one whose output comes as it is fed; a part chunk's comes only at
// the end.
TEST_F(Frame, ALargeFilePacksAsOnOneThread)
{
    std::mt19937 rng(11);
    Bytes input;
    const FileOperation pack{"", ".gz2", gzip2Step}, restore{".gz2", ".out", ungzip2Step};
    for (const std::size_t size : {3 * chunkSize, 3 * chunkSize + 12345}) {
        input.resize(size);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
        putFile(dir / "big", input);
        Bytes packedOnOne;
        // One thread; three, the fewest that write beside the packing; every core.
        for (const unsigned threads : {1u, 3u, 0u}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(threads) + " threads");
            const Switched<unsigned> budget(setWorkThreads, threads, 0u);
            plotted.clear();
            ASSERT_TRUE(runFileOperation(pack, dir / "big", plot));
            EXPECT_EQ(plotted, std::vector<Counts>{countValues(Vals(input.begin(), input.end()), 256)});
            if (threads == 1) packedOnOne = getFile(dir / "big.gz2");
            EXPECT_EQ(getFile(dir / "big.gz2"), packedOnOne);
            ASSERT_TRUE(runFileOperation(restore, dir / "big", plot));
            EXPECT_EQ(getFile(dir / "big.out"), input);
        }
    }
    input[input.size() - 100] = 3;
    putFile(dir / "big", input);
    plotted.clear();
    rec.messages.clear();
    EXPECT_THROW(runFileOperation(pack, dir / "big", plot), ProgramEnded);
    EXPECT_EQ(rec.prompts(), std::vector<std::string>{"0-2"});
    EXPECT_EQ(plotted, std::vector<Counts>{countValues(Vals(input.begin(), input.end()), 256)});
}

// The next chunk is read while the last one packs: on two threads, while the library
// writes what it packs; from three, while a writer of its own writes the chunk before.
// The same bytes come out.
TEST_F(Frame, ReadingAheadAndWritingBehindRunBesideThePacking)
{
    std::mt19937 rng(13);
    Bytes input(3 * chunkSize + 100);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
    MemorySource whole(input);
    MemorySink alone;
    {
        const Switched<unsigned> budget(setWorkThreads, 1u, 0u);
        ASSERT_TRUE(gzip2Step(whole, alone, Plot{}));
    }
    // The first write comes while chunk 1 is read (the library writes as it feeds), or,
    // written behind, while chunk 2 is (the writer writes chunk 0's output then).
    const struct {
        unsigned threads;
        int meetAt;
    } cases[] = {{2, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads");
        const PretendedCores cores(c.threads);
        const Switched<unsigned> budget(setWorkThreads, c.threads, 0u);
        Meeting meeting;
        LargeFileSource in(input, meeting, c.meetAt);
        SlowSink out(meeting);
        ASSERT_TRUE(gzip2Step(in, out, Plot{}));
        EXPECT_TRUE(meeting.met()) << "the reading waited for the writing, or the writing for the reading";
        EXPECT_EQ(out.bytes, alone.bytes);
    }
}
