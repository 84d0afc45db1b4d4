// The command line's threads, memory, libraries and progress line.
#include <sched.h>
#include <sys/syscall.h>

#include <random>

#include "support/command_line.h"
#include "support/same_text.h"

// Where no thread can be had, the work goes on without one: the progress line's, the
// factorial's. Where no memory can be had, it says so and fails.
TEST(CommandLine, NoThreadsAndNoMemory)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    putFile(dir / "t", Bytes(46, 1));
    ::chmod((dir / "t").c_str(), 0644);
    const Outcome expected = zorbaton(dir, "factorial 100000");
    Terminal terminal;
    terminal.program = openToAll().program;
    terminal.before = [] {
        ::setenv("LD_LIBRARY_PATH", openToAll().folder.c_str(), 1);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(126);  // root has no such limit
        const struct rlimit one {1, 1};
        ::setrlimit(RLIMIT_NPROC, &one);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak checker of a sanitized build needs a thread
    };
    EXPECT_EQ(onTerminal(dir, {"gzip2", "t"}, terminal).status, 0);
    EXPECT_EQ(getFile(dir / "t.gz2"), hex("FF FF FF FF FF 7F"));
    EXPECT_EQ(onTerminal(dir, {"factorial", "-o", "f", "100000"}, terminal).status, 0);
    EXPECT_TRUE(sameText(text(getFile(dir / "f")) + "\n", expected.out));
    if (ZORBATON_SANITIZED) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    // Where the memory runs out differs from run to run, and so do the blocks that GNU MP
    // leaves behind it: a few runs.
    const std::string command = "cd '" + dir.path().string() + "' && ulimit -v 200000 && '" + ZORBATON_BINARY +
                                "' factorial 3000000 >/dev/null 2>err";
    for (int run = 0; run < 6; ++run) {
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << "run " << run;
        EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: 3000000: не хватает памяти\n") << "run " << run;
    }
}

// The factorial's output is refused before the work, which may take seconds: with too
// little memory for the work, the refusal is what is said.
TEST(CommandLine, TheFactorialsOutputIsRefusedBeforeTheWork)
{
    if (ZORBATON_SANITIZED) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
    TempDir dir;
    putFile(dir / "stands", hex("AA"));
    const struct {
        const char* output;
        const char* said;
    } cases[] = {
        {"stands", "zorbaton: stands: already exists; -f replaces it\n"},
        {"nofolder/f", "zorbaton: nofolder/f: ошибка записи файла: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string command = "cd '" + dir.path().string() + "' && ulimit -v 200000 && env LANGUAGE= LC_ALL=C.UTF-8 '" +
                                    ZORBATON_BINARY + "' factorial -o " + c.output + " 3000000 2>err";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
        EXPECT_EQ(text(getFile(dir / "err")), c.said);
    }
    EXPECT_EQ(getFile(dir / "stands"), hex("AA"));
}

// The threads of a program once one of them waits in a call that 'in' takes for the one
// looked for (the first line of /proc/PID/task/TID/syscall: its number, then its
// arguments in hexadecimal); 0 where /proc does not show it, or once the program ended.
static int threadsOnceIn(pid_t program, const std::function<bool(const std::string&)>& in)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(program) + "/task";
    for (;;) {
        std::error_code e;
        int threads = 0;
        bool there = false;
        for (const auto& t : std::filesystem::directory_iterator(tasks, e)) {
            ++threads;
            there = there || in(slurp(t.path() / "syscall"));
        }
        if (e || threads == 0) return 0;
        if (there) return threads;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The threads zorbaton holds at its first write, into a pipe left full so that the write
// waits; -1 where /proc does not show them.
static int threadsAtFirstWrite(const TempDir& dir, const std::vector<std::string>& args, std::string* maps = nullptr)
{
    int out[2];
    if (::pipe2(out, O_NONBLOCK) != 0) return -1;
    const Bytes fill(4096, 0);
    while (::write(out[1], fill.data(), fill.size()) > 0) {}
    while (::write(out[1], fill.data(), 1) > 0) {}
    ::fcntl(out[0], F_SETFL, 0);
    ::fcntl(out[1], F_SETFL, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(127);
        std::vector<char*> argv{const_cast<char*>(ZORBATON_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ZORBATON_BINARY, argv.data());
        std::_Exit(127);
    }
    ::close(out[1]);
    // Waiting in write(1, ...) or writev(1, ...), on any of its threads.
    const int count = threadsOnceIn(child, [](const std::string& call) {
        return call.rfind("1 0x1 ", 0) == 0 || call.rfind("20 0x1 ", 0) == 0;
    });
    if (count > 0 && maps) *maps = slurp("/proc/" + std::to_string(child) + "/maps");  // it waits still
    char buffer[65536];
    while (::read(out[0], buffer, sizeof buffer) > 0) {}
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return count > 0 ? count : -1;
}

// Small work runs on the one thread, whatever -T says, and so does large work on -T 1;
// large work on every core shares.
TEST(CommandLine, ThreadsOnlyForWorkLargeEnough)
{
    TempDir dir;
    putFile(dir / "t", Bytes(46, 1));
    putFile(dir / "p.gz4", Bytes(256, 0x5A));
    putFile(dir / "b.gz3", packedBlockOf5());
    Bytes big(8u << 20);
    std::mt19937 random(7);
    for (auto& b : big) b = static_cast<std::uint8_t>(random() % 3);
    putFile(dir / "big", big);
    ASSERT_EQ(zorbaton(dir, "gzip2 big").status, 0);
    if (threadsAtFirstWrite(dir, {"gzip2", "-c", "t"}) < 0) GTEST_SKIP() << "no /proc/PID/task/TID/syscall to be read";
    const struct {
        std::vector<std::string> args;
        int threads;  // 0: more than one, on more than one core
    } cases[] = {
        {{"gzip2", "-c", "t"}, 1},
        {{"gzip2", "-T", "0", "-c", "t"}, 1},
        {{"ungzip4", "-c", "p.gz4"}, 1},
        {{"ungzip3", "-c", "b.gz3"}, 1},
        {{"ungzip2", "-T", "1", "-c", "big.gz2"}, 1},
        {{"ungzip2", "-c", "big.gz2"}, 0},
        {{"gzip2", "-c", "big"}, 0},
    };
    for (const auto& c : cases) {
        const int n = threadsAtFirstWrite(dir, c.args);
        if (c.threads != 0) {
            EXPECT_EQ(n, c.threads) << c.args.front() << " " << c.args.back();
        } else if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(n, 1) << c.args.back();
        }
    }
    // -T past the cores the process may run on is all of them: on one core, one thread.
    cpu_set_t all, one;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);  // the program's, as it starts from here
    const int onOneCore = threadsAtFirstWrite(dir, {"gzip2", "-T", "8", "-c", "big"});
    ::sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(onOneCore, 1) << "-T 8 on one core";
}

// The command line loads no Qt, not even to find that it needs no window; asked for the
// window where none is installed, it says so in one line.
TEST(CommandLine, NoQtWithoutTheWindow)
{
    TempDir dir;
    putFile(dir / "t", Bytes(46, 1));
    std::string maps;
    if (threadsAtFirstWrite(dir, {"gzip2", "-c", "t"}, &maps) < 0) GTEST_SKIP() << "no /proc/PID/maps to be read";
    EXPECT_NE(maps.find("libzorbaton"), std::string::npos) << "these are not its maps";
    EXPECT_EQ(maps.find("libQt"), std::string::npos) << maps;
    const std::string alone = dir / "zorbaton";
    std::filesystem::copy_file(ZORBATON_BINARY, alone);
    ::chmod(alone.c_str(), 0755);
    for (const char* args : {"", " t"}) {
        const std::string command = "cd '" + dir.path().string() + "' && ./zorbaton" + args + " 2>err";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << args;
        EXPECT_EQ(slurp(dir / "err"),
                  "zorbaton: the window is not installed (it comes with the package zorbaton); the subcommands need none: "
                  "zorbaton --help\n");
    }
}

// On a narrow terminal the progress line loses the beginning of a long name: it never
// wraps, so each update takes the place of the last.
TEST(CommandLine, ProgressLineFitsTheTerminal)
{
    const std::string ascii = "a-name-far-longer-than-the-thirty-columns-of-this-terminal";
    const std::string cyrillic = "очень-длинное-имя-файла-шире-терминала1";  // its tail cut by bytes would split a letter
    const struct {
        const char* what;
        std::string name;   // a pipe, fed after the line's second
        std::vector<std::string> before;  // files that go first
        bool quiet;
        bool shown;  // whether a progress line comes
    } cases[] = {
        {"a long name", ascii, {}, false, true},
        {"a long name in UTF-8", cyrillic, {}, false, true},
        {"after a message", ascii, {"bad"}, false, true},
        {"with -q", ascii, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        putFile(dir / "bad", hex("03"));
        ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0600), 0);
        Terminal terminal;
        terminal.columns = 30;
        // The input comes once the line has: it comes after a second, whatever the load. With
        // -q no line can come: while it waits for its input, it has no thread to draw one.
        terminal.during = [&](const Screen& screen) {
            const int fd = ::open((dir / c.name).c_str(), O_WRONLY);
            if (c.shown)
                EXPECT_TRUE(screen.waitFor("%")) << "no progress line";
            else
                // From a file it opened, not standard input: "0 0xFD ...", read(FD, ...).
                EXPECT_EQ(threadsOnceIn(screen.program,
                                        [](const std::string& call) {
                                            return call.rfind("0 0x", 0) == 0 && std::strtol(call.c_str() + 4, nullptr, 16) > 2;
                                        }),
                          1)
                    << "a thread beside the one that reads";
            EXPECT_EQ(::write(fd, "\0\1\2", 3), 3);
            ::close(fd);
        };
        std::vector<std::string> args{"gzip2"};
        if (c.quiet) args.push_back("-q");
        args.insert(args.end(), c.before.begin(), c.before.end());
        args.push_back(c.name);
        const Shown run = onTerminal(dir, args, terminal);
        EXPECT_EQ(run.status, c.before.empty() ? 0 : 1);
        std::string line;
        bool progress = false;
        for (const char ch : run.text + "\r") {
            if (ch != '\r' && ch != '\n') {
                line += ch;
                continue;
            }
            for (std::size_t at; (at = line.find("\033[K")) != std::string::npos;) line.erase(at, 3);
            // Whole characters only: each lead byte with all its continuation bytes, and no
            // continuation byte without its lead.
            std::size_t width = 0, owed = 0;
            bool whole = true;
            for (const char c8 : line) {
                const auto b = static_cast<unsigned char>(c8);
                if ((b & 0xC0) == 0x80) {
                    whole = whole && owed > 0;
                    owed -= owed > 0;
                    continue;
                }
                whole = whole && owed == 0;
                owed = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                ++width;
            }
            EXPECT_TRUE(whole && owed == 0) << "a character cut in two: " << line;
            EXPECT_LT(width, 30u) << line;
            progress = progress || line.find('%') != std::string::npos;
            line.clear();
        }
        EXPECT_EQ(progress, c.shown) << run.text;
        if (!c.before.empty()) {
            EXPECT_NE(run.text.find("zorbaton: bad: 0-2\r\n"), std::string::npos) << run.text;
        }
    }
}

// The figures of the progress line, in the order the terminal was sent them.
static std::vector<int> progressFigures(const std::string& text)
{
    std::vector<int> figures;
    for (std::size_t at = 0; (at = text.find('%', at)) != std::string::npos; ++at) {
        std::size_t from = at;
        while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1]))) --from;
        if (from < at) figures.push_back(std::stoi(text.substr(from, at - from)));
    }
    return figures;
}

// The line follows the work: a long factorial's figure rises, and once a file's message
// has come its line is over, however long the work goes on after it (here the sync of
// a damaged .gz2's output, held by the shim until the line's clock has been read a
// dozen times).
TEST(CommandLine, ProgressLineMovesAndEndsAtTheMessage)
{
    {
        TempDir dir;
        Terminal terminal;
        const Shown run = onTerminal(dir, {"factorial", "-T", "1", "-o", "f", "3000000"}, terminal);
        EXPECT_EQ(run.status, 0);
        const std::vector<int> figures = progressFigures(run.text);
        ASSERT_FALSE(figures.empty()) << "no progress line: " << run.text;
        EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end())) << run.text;
        EXPECT_LT(figures.front(), figures.back()) << "the figure stood still: " << run.text;
    }
    {
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir / "in.gz2").c_str(), 0600), 0);
        Terminal terminal;
        terminal.before = [] {
            ::setenv("LD_PRELOAD", ZORBATON_SYNC_SHIM, 1);
            ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
            ::setenv("ZORBATON_SYNC_POLLS", "12", 1);
        };
        terminal.during = [&](const Screen& screen) {
            const int fd = ::open((dir / "in.gz2").c_str(), O_WRONLY);
            EXPECT_TRUE(screen.waitFor("%")) << "no progress line";
            EXPECT_EQ(::write(fd, "\x0a", 1), 1);  // a .gz2 without its end
            ::close(fd);
        };
        const Shown run = onTerminal(dir, {"ungzip2", "-o", "out", "in.gz2"}, terminal);
        EXPECT_EQ(run.status, 1);
        const std::string said = "zorbaton: in.gz2: архив поврежден\r\n";
        const std::size_t at = run.text.find(said);
        ASSERT_NE(at, std::string::npos) << run.text;
        EXPECT_EQ(run.text.find('%', at), std::string::npos) << "the line came back: " << run.text;
        EXPECT_EQ(getFile(dir / "out"), hex("00"));
    }
}
