// The command line on pipes, terminals and standard descriptors, and under signals.
#include <random>

#include "support/command_line.h"

// What -o names as a pipe is written as it stands, as a shell's redirection writes it.
TEST(CommandLine, OutputIntoAPipe)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string command = "cd '" + dir.path().string() + "' && { cat fifo > got & '" + ZORBATON_BINARY +
                                "' gzip2 -o fifo t; s=$?; wait; exit $s; }";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(getFile(dir / "got"), hex("66"));
    struct stat st {};
    EXPECT_TRUE(::lstat((dir / "fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A pipe closed by its reader ends the packing as it ends gzip's, by SIGPIPE, also where
// the output is written on a thread beside the packing: a file of several chunks on three
// threads. With SIGPIPE ignored it is a failed write.
TEST(CommandLine, AClosedPipeEndsAsForGzip)
{
    TempDir dir;
    std::mt19937 rng(5);
    Bytes input(std::size_t{12} << 20);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
    putFile(dir / "big", input);
    // bash, for the status of the first program of a pipeline
    const std::string run = "\"" + std::string(ZORBATON_BINARY) + "\" gzip2 -T 3 -c big 2>err | head -c 1 >/dev/null; echo ${PIPESTATUS[0]} >status";
    for (const auto& [trap, status] : {std::pair{"", "141\n"}, std::pair{"trap \"\" PIPE; ", "1\n"}}) {
        SCOPED_TRACE(trap);
        const std::string command = "cd '" + dir.path().string() + "' && bash -c '" + trap + run + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(slurp(dir / "status"), status);
    }
    EXPECT_EQ(slurp(dir / "err"), "zorbaton: (standard output): ошибка записи файла: Broken pipe\n");
}

// Binary data is neither written to a terminal nor packed data read from one, unless forced.
TEST(CommandLine, TerminalsAreRefused)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    const struct {
        std::vector<std::string> args;
        bool outToTerminal, inFromTerminal;
        int status;
    } cases[] = {
        {{"gzip2", "-c", "t"}, true, false, 2},
        {{"ungzip2", "-c", "t"}, true, false, 2},
        {{"gzip2", "-o", "/dev/tty", "t"}, false, false, 2},
        {{"ungzip2", "-o", "x"}, false, true, 2},
        {{"ungzip2", "-t"}, false, true, 2},
        {{"gzip2", "-cf", "t"}, true, false, 0},
        {{"factorial", "5"}, true, false, 0},
        // A terminal by any name; the factorial's digits are text.
        {{"ungzip2", "/dev/stdin"}, false, true, 2},
        {{"ungzip2", "-c", "/dev/tty"}, false, false, 2},
        {{"factorial", "-o", "/dev/tty", "5"}, false, false, 0},
        // -t writes nothing, so a terminal may be its standard output.
        {{"ungzip2", "-t", "t"}, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        EXPECT_EQ(onTerminal(dir, c.args, c.outToTerminal, c.inFromTerminal), c.status);
        EXPECT_FALSE(exists(dir / "x"));
    }
    // Packing reads what is typed: it is no packed data.
    Terminal typing;
    typing.in = true;
    typing.typed = "0\n\x04";
    const Shown packed = onTerminal(dir, {"gzip2", "-o", "y"}, typing);
    EXPECT_EQ(packed.status, 1) << packed.text;
    EXPECT_NE(packed.text.find("zorbaton: -: 0-2"), std::string::npos) << packed.text;
}

// A stream such as <(...) is read as it is named, and its result goes to standard output.
TEST(CommandLine, ProcessSubstitutionIsReadAsAStream)
{
    TempDir dir;
    putFile(dir / "p.gz2", hex("66"));
    const std::string command = "cd '" + dir.path().string() + "' && bash -c \"'" + ZORBATON_BINARY +
                                "' ungzip2 <(cat p.gz2)\" > out";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(getFile(dir / "out"), hex("00 01 02 01"));
}

// A descriptor that the caller left closed gets /dev/null, not the next file opened: no
// message lands in an output.
TEST(CommandLine, ClosedStandardDescriptors)
{
    const std::string badIn = "zorbaton: -: ошибка чтения файла: Bad file descriptor\n";
    const std::string badOut = "zorbaton: (standard output): ошибка записи файла: Bad file descriptor\n";
    const struct {
        const char* args;  // with the descriptors it closes; what it leaves open is caught
        int status;
        std::string err, out;
        const char* file;  // made, when not null
        Bytes bytes;
    } cases[] = {
        {"gzip2 -c t >&-", 1, badOut, "", nullptr, {}},
        {"gzip2 <&- >&-", 1, badIn, "", nullptr, {}},
        {"gzip2 <&-", 1, badIn, "", nullptr, {}},
        {"ungzip4 <&-", 1, badIn, "", nullptr, {}},
        {"ungzip4 /dev/stdin <&-", 1, "zorbaton: /dev/stdin: ошибка чтения файла: Bad file descriptor\n", "", nullptr, {}},
        {"gzip2 -o /dev/stdout t >&-", 1, "zorbaton: /dev/stdout: ошибка записи файла: Bad file descriptor\n", "", nullptr, {}},
        {"factorial 5 >&-", 1, badOut, "", nullptr, {}},
        {"--version >&-", 1, badOut, "", nullptr, {}},
        {"gzip2 -c t 2>&-", 0, "", text(hex("66")), nullptr, {}},
        {"gzip2 -v t >&-", 0, "zorbaton: t: ok\n", "", "t.gz2", hex("66")},
        {"gzip2 t <&- >&- 2>&-", 0, "", "", "t.gz2", hex("66")},
        {"factorial -o f 5 <&- >&-", 0, "", "", "f", Bytes{'1', '2', '0'}},
        // The message goes nowhere, not into the output that took the number 2.
        {"ungzip2 damaged.gz2 <&- 2>&-", 1, "", "", "damaged.out", hex("00")},
        {"ungzip2 damaged.gz2 2>&-", 1, "", "", "damaged.out", hex("00")},  // standard error alone
        {"gzip2 -v t 2>&-", 0, "", "", "t.gz2", hex("66")},
        {"gzip2 -v t none 2>&-", 1, "", "", "t.gz2", hex("66")},  // said while t's output waits for its name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        putFile(dir / "damaged.gz2", hex("0A"));
        putFile(dir / "t", hex("00 01 02 01"));
        const std::string args = c.args;
        std::string command = "cd '" + dir.path().string() + "' && '" + ZORBATON_BINARY + "' " + args;
        if (args.find(" >&-") == std::string::npos) command += " >out";
        if (args.find("2>&-") == std::string::npos) command += " 2>err";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
        EXPECT_EQ(slurp(dir / "err"), c.err);
        EXPECT_EQ(slurp(dir / "out"), c.out);
        if (c.file) {
            EXPECT_EQ(getFile(dir / c.file), c.bytes);
        }
    }
}

// Standard input that is a regular file another program has partly read: zorbaton reads
// it from where it stands, small or large enough for the shared reads, and leaves it at
// its end for the next program.
TEST(CommandLine, StandardInputAlreadyPartlyRead)
{
    TempDir dir;
    std::mt19937 rng(9);
    for (const std::size_t size : {std::size_t{6}, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        Bytes input(size);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng() % 3);
        const std::size_t skip = size > 6 ? 1000 : 2;
        putFile(dir / "in", input);
        putFile(dir / "tail", Bytes(input.begin() + static_cast<std::ptrdiff_t>(skip), input.end()));
        const Outcome expected = zorbaton(dir, "gzip2 -c tail");
        const std::string command = "cd '" + dir.path().string() + "' && { dd bs=" + std::to_string(skip) +
                                    " count=1 of=/dev/null 2>/dev/null; '" + ZORBATON_BINARY + "' gzip2 -c; echo $? >status; cat; } <in >out";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(slurp(dir / "status"), "0\n");
        EXPECT_EQ(slurp(dir / "out"), expected.out) << "what was read before, or what stayed after, is in it";
    }
}

// Whether the process has set a handler of its own for signal, as its status tells; false
// once it has ended, or after a minute without.
static bool catches(pid_t pid, int signal)
{
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    for (int round = 0; round < 60000; ++round) {
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0)
                return true;
        if (!in.is_open() && round > 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A signal the caller set to be ignored stays ignored: under nohup a logout does not end
// the work, nor remove what it writes. The signal comes once the program has set its
// handlers, while it waits for its input, so that it meets them whatever the machine's
// speed.
TEST(CommandLine, IgnoredSignalsStayIgnored)
{
    TempDir dir;
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(127);
        ::execl(ZORBATON_BINARY, ZORBATON_BINARY, "gzip2", "-o", "f", nullptr);
        std::_Exit(127);
    }
    ::close(in[0]);
    EXPECT_TRUE(catches(child, SIGTERM)) << "no handlers set";
    ::kill(child, SIGHUP);
    EXPECT_EQ(::write(in[1], "\0\1\2\1", 4), 4);
    ::close(in[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by the signal it was to ignore";
    EXPECT_EQ(getFile(dir / "f"), hex("66"));
}

// With no plot to draw, the command line stops reading as soon as the answer is known.
// The input stays open here, so one that waited for its end would never answer.
TEST(CommandLine, StopsReadingOnceTheAnswerIsKnown)
{
    std::mt19937 rng(3);
    Bytes ternary(std::size_t{4} << 20);
    for (auto& b : ternary) b = static_cast<std::uint8_t>(rng() % 3);
    const struct {
        const char* args;
        Bytes input;
        std::string err;
    } cases[] = {
        {"gzip3 -c", Bytes(600, 1), "zorbaton: -: нужен блок из 256 слов\n"},
        {"gzip4 -c", Bytes(300, 1), "zorbaton: -: нужна перестановка 0..255\n"},
        {"gzip2 -c", hex("00 01 03 02"), "zorbaton: -: 0-2\n"},
        {"gzip2 -o {full}", ternary, "zorbaton: {full}: ошибка записи файла: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        const Held run = withInputHeldOpen(dir, withDevices(dir, c.args) + " >/dev/null", c.input);
        EXPECT_TRUE(run.ended) << "it waited for the end of its input";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, withDevices(dir, c.err));
    }
}
