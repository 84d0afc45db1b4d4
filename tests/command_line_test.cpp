// The command line, run as a user runs it: the real program, in a folder of its own, with
// no display to be had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <cstddef>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "support/files.h"

using Module1::Bytes;

namespace {

// No file that a program started here writes grows past this: a slip that makes one run
// away fails its test, instead of filling the disk.
const bool filesLimited = [] {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, rlim_t{512} << 20);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}();

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs "zorbaton ARGS" in dir with the bytes of input on its standard input. The xcb
// platform and no DISPLAY: a window, or anything else that wants a display, would fail.
Outcome zorbaton(const TempDir& dir, const std::string& args, const std::string& input = "")
{
    std::ofstream(dir / ".in", std::ios::binary) << input;
    // The redirections of args come after these, and win: "-c t >> log" writes to log.
    const std::string command = "cd '" + dir.path().string() + "' && { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" +
                                ZORBATON_BINARY + "' " + args + "; } <.in >.stdout 2>.stderr";
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / ".stdout"), slurp(dir / ".stderr")};
    for (const char* f : {".in", ".stdout", ".stderr"}) std::remove((dir / f).c_str());
    return run;
}

// How zorbaton is run on a pseudo-terminal: its standard error always goes there, its
// standard output and input as asked (/dev/null otherwise).
// What the terminal has been sent so far, for work beside the program to wait on.
class Screen {
public:
    void add(const char* data, std::size_t n)
    {
        const std::lock_guard<std::mutex> lock(m_);
        text_.append(data, n);
        grew_.notify_all();
    }
    // Waits until piece has been sent, or the program has ended; whether it was.
    bool waitFor(const std::string& piece) const
    {
        std::unique_lock<std::mutex> lock(m_);
        grew_.wait(lock, [&] { return ended_ || text_.find(piece) != std::string::npos; });
        return text_.find(piece) != std::string::npos;
    }
    void end()
    {
        const std::lock_guard<std::mutex> lock(m_);
        ended_ = true;
        grew_.notify_all();
    }
    std::string text() const
    {
        const std::lock_guard<std::mutex> lock(m_);
        return text_;
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable grew_;
    std::string text_;
    bool ended_ = false;
};

struct Terminal {
    bool out = false, in = false;
    unsigned short columns = 80;
    std::function<void()> before;                 // in the child, just before zorbaton starts
    std::function<void(const Screen&)> during;  // beside it, while it runs
    std::string typed;                            // typed on the terminal as it starts
};

struct Shown {
    int status;
    std::string text;  // what the terminal was sent
};

Shown onTerminal(const TempDir& dir, const std::vector<std::string>& args, const Terminal& terminal)
{
    int master = -1;
    struct winsize size {};
    size.ws_col = terminal.columns;
    size.ws_row = 24;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (!terminal.in) ::dup2(null, 0);
        if (!terminal.out) ::dup2(null, 1);
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(127);
        if (terminal.before) terminal.before();
        std::vector<char*> argv{const_cast<char*>(ZORBATON_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("DISPLAY");
        ::execv(ZORBATON_BINARY, argv.data());
        std::_Exit(127);
    }
    if (!terminal.typed.empty() && ::write(master, terminal.typed.data(), terminal.typed.size()) < 0) ADD_FAILURE() << "not typed";
    Screen screen;
    std::jthread beside;
    if (terminal.during) beside = std::jthread([&] { terminal.during(screen); });
    // One that waits on the terminal for ever is ended after a minute, and fails.
    std::jthread watchdog([child](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock<std::mutex> lock(m);
        wake.wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
        if (!stop.stop_requested()) ::kill(child, SIGKILL);  // not yet waited for: still its own
    });
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) screen.add(buffer, static_cast<std::size_t>(n));
    screen.end();
    int status = 0;
    ::waitpid(child, &status, 0);
    watchdog.request_stop();
    if (beside.joinable()) beside.join();
    ::close(master);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, screen.text()};
}

int onTerminal(const TempDir& dir, const std::vector<std::string>& args, bool out, bool in)
{
    Terminal terminal;
    terminal.out = out;
    terminal.in = in;
    return onTerminal(dir, args, terminal).status;
}

struct Held {
    bool ended;  // on its own, while its input was still open
    int status;
    std::string err;
};

// Runs zorbaton ARGS in dir with input on a pipe that stays open after it: a program that
// waits for the end of its input never ends here (it is killed after a minute).
Held withInputHeldOpen(const TempDir& dir, const std::string& args, const Bytes& input)
{
    int in[2], err[2];
    if (::pipe(in) != 0 || ::pipe(err) != 0) return {false, -1, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(err[1], 2);
        ::close(in[1]);
        ::close(err[0]);
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(127);
        ::execl("/bin/sh", "sh", "-c", (std::string("exec '") + ZORBATON_BINARY + "' " + args).c_str(), nullptr);
        std::_Exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);  // it may end before it reads all
    std::jthread feed([&] {
        for (std::size_t at = 0; at < input.size();) {
            const ssize_t n = ::write(in[1], input.data() + at, input.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
    });
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 6000 && !ended; ++i) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(in[1]);  // the feed ends now, if it had not
    feed.join();
    std::signal(SIGPIPE, previous);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    return {ended, WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes identity()
{
    Bytes p(256);
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return p;
}

Bytes blockOf5()
{
    Bytes b;
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {5, 0});
    return b;
}

Bytes packedBlockOf5()
{
    Bytes b(32, 0xFF);
    b.push_back(5);
    return b;
}

}  // namespace

// Devices of the test's own in dir, each by its name there, where they can be made (as
// root, who could replace the machine's); the machine's otherwise, which a user cannot
// replace. "{null}" and "{full}" in text become their names.
static std::string withDevices(const TempDir& dir, std::string text)
{
    for (const char* device : {"null", "full"}) {
        const std::string mark = std::string("{") + device + "}", system = std::string("/dev/") + device;
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
            struct stat st {};
            const bool made = (::lstat((dir / device).c_str(), &st) == 0 && S_ISCHR(st.st_mode)) || ownDevice(dir, system) != system;
            text.replace(at, mark.size(), made ? std::string(device) : system);
        }
    }
    return text;
}

TEST(CommandLine, EachCaseAsTheWindowWouldHaveIt)
{
    // Names for descriptors make nothing beside them; a file left by an older build stays out of it.
    const bool madeInDevBefore = exists("/dev/stdin.gz2") || exists("/dev/stdin.out");
    const std::optional<Bytes> absent;
    const std::string listHeader = "         compressed        uncompressed  ratio uncompressed_name\n";
    const struct {
        const char* name;
        std::string args, input;
        int status;
        std::string err, out;
        std::map<std::string, std::optional<Bytes>> files;  // after the run; none: no such file
    } cases[] = {
        {"packs", "gzip2 t", "", 0, "", "", {{"t.gz2", hex("66")}, {"t", hex("00 01 02 01")}}},
        {"restores by the packed name", "ungzip2 p.gz2", "", 0, "", "", {{"p.out", hex("00 01 02 01")}}},
        {"restores by the base", "ungzip2 p", "", 0, "", "", {{"p.out", hex("00 01 02 01")}}},
        {"keeps an existing output", "gzip2 old", "", 1, "zorbaton: old.gz2: already exists; -f replaces it\n", "",
         {{"old.gz2", hex("FF FF")}}},
        {"-f replaces it", "gzip2 -f old", "", 0, "", "", {{"old.gz2", hex("03")}}},
        {"keeps an existing output among good ones", "gzip2 t old one", "", 1,
         "zorbaton: old.gz2: already exists; -f replaces it\n", "", {{"t.gz2", hex("66")}, {"one.gz2", hex("03")}}},
        {"says ok when asked", "gzip2 -v t", "", 0, "zorbaton: t: ok\n", "", {{"t.gz2", hex("66")}}},
        {"-k is what it always does", "gzip2 -k t", "", 0, "", "", {{"t.gz2", hex("66")}, {"t", hex("00 01 02 01")}}},
        {"bundled options", "gzip2 -cv t", "", 0, "zorbaton: t: ok\n", text(hex("66")), {{"t.gz2", absent}}},
        {"bundled force and quiet", "gzip2 -fq old bad", "", 1, "", "", {{"old.gz2", hex("03")}}},
        {"-q says nothing, the status still counts", "gzip2 --quiet missing t", "", 1, "", "", {{"t.gz2", hex("66")}}},
        {"options after the files", "gzip2 t -c --verbose", "", 0, "zorbaton: t: ok\n", text(hex("66")), {}},
        {"-- ends the options", "gzip2 -- -v", "", 0, "", "", {{"-v.gz2", hex("66")}}},
        {"a failing file among good ones", "gzip2 t bad one", "", 1, "zorbaton: bad: 0-2\n", "",
         {{"t.gz2", hex("66")}, {"bad.gz2", absent}, {"one.gz2", hex("03")}}},
        {"a missing file", "gzip2 missing t", "", 1, "zorbaton: missing: нет файла\n", "",
         {{"missing.gz2", absent}, {"t.gz2", hex("66")}}},
        {"a restore names the file it looked for", "ungzip4 nothere", "", 1, "zorbaton: nothere.gz4: нет файла\n", "", {}},
        {"a file in place of a folder is no file", "gzip2 t/x", "", 1, "zorbaton: t/x: нет файла\n", "", {}},
        {"a name too long says so", "gzip2 " + std::string(300, 'n'), "", 1,
         "zorbaton: " + std::string(300, 'n') + ": ошибка чтения файла: File name too long\n", "", {}},
        {"standard input by its name", "gzip2 /dev/stdin", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"restoring standard input by its name", "ungzip2 /dev/stdin", text(hex("66")), 0, "", text(hex("00 01 02 01")), {}},
        {"a descriptor by its number", "ungzip2 /dev/fd/0", text(hex("66")), 0, "", text(hex("00 01 02 01")), {}},
        {"a name with a line end is quoted", "gzip2 \"$(printf 'x\\ny')\"", "", 1, "zorbaton: $'x\\ny': нет файла\n", "", {}},
        {"a damaged stream is still written", "ungzip2 damaged.gz2", "", 1, "zorbaton: damaged.gz2: архив поврежден\n", "",
         {{"damaged.out", hex("00")}}},
        {"a damaged stream never replaces a good output", "ungzip2 broken", "", 1,
         "zorbaton: broken.out: already exists; -f replaces it\n", "", {{"broken.out", hex("01 02")}}},
        {"unless forced", "ungzip2 -f broken", "", 1, "zorbaton: broken.gz2: архив поврежден\n", "", {{"broken.out", hex("00")}}},
        {"a filter with no file", "gzip2", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"restoring as a filter", "ungzip2", text(hex("02 01")), 0, "", text(hex("00 02 02 02")), {}},
        {"standard input and output", "gzip2 -", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"standard output", "gzip2 -c t", "", 0, "", text(hex("66")), {{"t.gz2", absent}}},
        {"-o names the output", "gzip2 -o x.gz2 t", "", 0, "", "", {{"x.gz2", hex("66")}, {"t.gz2", absent}}},
        {"-o bundled, and long", "ungzip2 -vox p --output=y", "", 0, "zorbaton: p.gz2: ok\n", "",
         {{"x", absent}, {"y", hex("00 01 02 01")}}},
        {"-o never makes a link's missing target", "gzip2 -f -o link.gz2 t", "", 1,
         "zorbaton: link.gz2: ошибка записи файла: No such file or directory\n", "", {{"target.gz2", absent}}},
        {"-o keeps the file a link reaches", "gzip2 -o tolink.gz2 t", "", 1,
         "zorbaton: tolink.gz2: already exists; -f replaces it\n", "", {{"old.gz2", hex("FF FF")}}},
        {"-f -o writes into the file a link reaches", "gzip2 -f -o tolink.gz2 t", "", 0, "", "", {{"old.gz2", hex("66")}}},
        {"the input is never its own output", "gzip2 -f -o t t", "", 1,
         "zorbaton: t: is the input; it is never replaced by its own output\n", "", {{"t", hex("00 01 02 01")}}},
        {"nor through a link", "gzip2 -f -o tlink t", "", 1,
         "zorbaton: tlink: is the input; it is never replaced by its own output\n", "", {{"t", hex("00 01 02 01")}}},
        {"nor through a hard link", "gzip2 -f -o thard t", "", 1,
         "zorbaton: thard: is the input; it is never replaced by its own output\n", "", {{"t", hex("00 01 02 01")}}},
        {"nor a damaged archive", "ungzip2 -f -o damaged.gz2 damaged.gz2", "", 1,
         "zorbaton: damaged.gz2: is the input; it is never replaced by its own output\n", "", {{"damaged.gz2", hex("0A")}}},
        {"and the next files still go", "gzip2 -f same one", "", 1,
         "zorbaton: same.gz2: is the input; it is never replaced by its own output\n", "",
         {{"same", hex("01")}, {"one.gz2", hex("03")}}},
        {"-o keeps an existing file", "gzip2 -o old.gz2 t", "", 1, "zorbaton: old.gz2: already exists; -f replaces it\n", "",
         {{"old.gz2", hex("FF FF")}}},
        {"-o onto a device", "gzip2 -o {null} t", "", 0, "", "", {{"t.gz2", absent}}},
        {"a leading + in the number", "factorial +5", "", 0, "", "120\n", {}},
        {"a name for a descriptor", "gzip2 /proc/self/fd/0", text(hex("00 01 02 01")), 0, "", text(hex("66")), {}},
        {"-t over several streams", "ungzip2 -t /dev/fd/3 /dev/fd/4 3<p.gz2 4<damaged.gz2", "", 1,
         "zorbaton: /dev/fd/4: архив поврежден\n", "", {}},
        {"the factorial's -o that cannot be written", "factorial -o nowhere/f 5", "", 1,
         "zorbaton: nowhere/f: ошибка записи файла: No such file or directory\n", "", {}},
        {"a dangling link where the output goes is kept", "gzip2 two", "", 1,
         "zorbaton: two.gz2: already exists; -f replaces it\n", "", {{"gone", absent}}},
        {"and replaced with -f, its target never made", "gzip2 -f two", "", 0, "", "", {{"two.gz2", hex("03")}, {"gone", absent}}},
        {"-o through a relative link in another folder", "gzip2 -f -o sub/rel t", "", 0, "", "",
         {{"relt", hex("66")}, {"sub/relt", absent}}},
        {"-o onto a folder", "gzip2 -o folder t", "", 1, "zorbaton: folder: ошибка записи файла: Is a directory\n", "", {}},
        {"-f -o onto a folder", "gzip2 -f -o folder t", "", 1, "zorbaton: folder: ошибка записи файла: Is a directory\n", "", {}},
        {"-o onto standard output", "gzip2 -o /dev/stdout t", "", 0, "", text(hex("66")), {}},
        {"-o onto standard output that appends", "gzip2 -o /dev/stdout t >> log", "", 0, "", "", {{"log", hex("FF 66")}}},
        {"by any name for it, and the factorial too", "factorial -o /proc/self/fd/1 5 >> log", "", 0, "", "",
         {{"log", Bytes{0xFF, '1', '2', '0'}}}},
        {"a refused input leaves it as it was", "gzip2 -o /dev/fd/1 bad >> log", "", 1, "zorbaton: bad: 0-2\n", "",
         {{"log", hex("FF")}}},
        {"a descriptor onto a file that stands is kept", "gzip2 -o /dev/stdout t 1<> log", "", 1,
         "zorbaton: /dev/stdout: already exists; -f replaces it\n", "", {{"log", hex("FF")}}},
        {"and written with -f once whole", "gzip2 -f -o /dev/stdout t 1<> old.gz2", "", 0, "", "", {{"old.gz2", hex("66")}}},
        {"-f -o through a link keeps its file when the input is refused", "gzip2 -f -o tolink.gz2 bad", "", 1,
         "zorbaton: bad: 0-2\n", "", {{"old.gz2", hex("FF FF")}}},
        {"-c never into the input itself", "ungzip2 -c p.gz2 >> p.gz2", "", 1,
         "zorbaton: (standard output): is the input; it is never replaced by its own output\n", "", {{"p.gz2", hex("66")}}},
        {"nor from standard input", "gzip2 < one >> one", "", 1,
         "zorbaton: (standard output): is the input; it is never replaced by its own output\n", "", {{"one", hex("01")}}},
        {"the reason of a full disk", "gzip2 -o {full} t", "", 1,
         "zorbaton: {full}: ошибка записи файла: No space left on device\n", "", {}},
        {"a failed write names the output", "gzip2 -o nowhere/x t", "", 1,
         "zorbaton: nowhere/x: ошибка записи файла: No such file or directory\n", "", {}},
        {"-t on a sound file", "ungzip2 -t p", "", 0, "", "", {{"p.out", absent}}},
        {"-t on a damaged file", "ungzip2 --test damaged", "", 1, "zorbaton: damaged.gz2: архив поврежден\n", "",
         {{"damaged.out", absent}}},
        {"-t on a damaged block", "ungzip3 -t empty.gz3", "", 1, "zorbaton: empty.gz3: архив поврежден\n", "", {}},
        {"-l", "ungzip2 -l p", "", 0, "", listHeader + "                  1                   4  75.0% p.out\n", {{"p.out", absent}}},
        {"-l of a rank", "ungzip4 -l perm", "", 0, "", listHeader + "                  1                 256  99.6% perm.out\n", {}},
        {"-l with totals", "ungzip2 -l p p.gz2", "", 0, "",
         listHeader + "                  1                   4  75.0% p.out\n" + "                  1                   4  75.0% p.out\n" +
             "                  2                   8  75.0% (totals)\n",
         {}},
        {"a block", "gzip3 block", "", 0, "", "", {{"block.gz3", packedBlockOf5()}}},
        {"a block restored", "ungzip3 -c block5.gz3", "", 0, "", text(blockOf5()), {}},
        {"no block", "gzip3 t", "", 1, "zorbaton: t: нужен блок из 256 слов\n", "", {{"t.gz3", absent}}},
        {"a permutation", "gzip4 -f perm", "", 0, "", "", {{"perm.gz4", hex("00")}}},
        {"a rank", "ungzip4 perm", "", 0, "", "", {{"perm.out", identity()}}},
        {"the factorial", "factorial 10", "", 0, "", "3628800\n", {}},
        {"a negative factorial", "factorial -5", "", 0, "", "1\n", {}},
        {"the factorial to a file", "factorial -o f.txt 25", "", 0, "", "",
         {{"f.txt", Bytes{'1', '5', '5', '1', '1', '2', '1', '0', '0', '4', '3', '3', '3', '0', '9', '8', '5', '9', '8', '4', '0', '0', '0', '0', '0', '0'}}}},
        {"the factorial says ok when asked", "factorial -v -o f.txt 3", "", 0, "zorbaton: f.txt: ok\n", "", {{"f.txt", Bytes{'6'}}}},
        {"the factorial keeps a file", "factorial -o old 3", "", 1, "zorbaton: old: already exists; -f replaces it\n", "",
         {{"old", hex("01")}}},
        {"n out of range", "factorial 8388609", "", 1, "zorbaton: 8388609: n вне диапазона\n", "", {}},
        {"n far out of range", "factorial -99999999999999", "", 1, "zorbaton: -99999999999999: n вне диапазона\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        putFile(dir / "t", hex("00 01 02 01"));
        putFile(dir / "-v", hex("00 01 02 01"));
        putFile(dir / "p.gz2", hex("66"));
        putFile(dir / "old", hex("01"));
        putFile(dir / "old.gz2", hex("FF FF"));
        putFile(dir / "bad", hex("00 03"));
        putFile(dir / "one", hex("01"));
        putFile(dir / "damaged.gz2", hex("0A"));
        putFile(dir / "broken.gz2", hex("0A"));
        putFile(dir / "broken.out", hex("01 02"));
        putFile(dir / "block", blockOf5());
        putFile(dir / "block5.gz3", packedBlockOf5());
        putFile(dir / "perm", identity());
        putFile(dir / "perm.gz4", hex("00"));
        putFile(dir / "empty.gz3", {});
        std::filesystem::create_symlink("target.gz2", dir / "link.gz2");
        std::filesystem::create_symlink("old.gz2", dir / "tolink.gz2");
        std::filesystem::create_directory(dir / "folder");
        putFile(dir / "two", hex("01"));
        std::filesystem::create_symlink("gone", dir / "two.gz2");
        std::filesystem::create_directory(dir / "sub");
        std::filesystem::create_symlink("../relt", dir / "sub/rel");
        putFile(dir / "relt", hex("FF"));
        std::filesystem::create_symlink("t", dir / "tlink");
        std::filesystem::create_hard_link(dir / "t", dir / "thard");
        putFile(dir / "same", hex("01"));
        std::filesystem::create_hard_link(dir / "same", dir / "same.gz2");
        putFile(dir / "log", hex("FF"));
        // A slip that replaced a device harms only the test's own.
        const Outcome run = zorbaton(dir, withDevices(dir, c.args), c.input);
        for (const char* device : {"null", "full"}) {
            struct stat st {};
            if (::lstat((dir / device).c_str(), &st) == 0) {
                EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " is no device now";
            }
        }
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, withDevices(dir, c.err));
        EXPECT_EQ(run.out, c.out);
        for (const auto& [file, bytes] : c.files) {
            if (bytes)
                EXPECT_EQ(getFile(dir / file), *bytes) << file;
            else
                EXPECT_FALSE(exists(dir / file)) << file;
        }
    }
    EXPECT_EQ(exists("/dev/stdin.gz2") || exists("/dev/stdin.out"), madeInDevBefore) << "a file was made in /dev";
}

// Links another user planted in a sticky, world-writable folder: the kernel refuses to
// follow them for root (fs.protected_symlinks), and -o goes through the kernel, as the
// shell's > does, so nothing reaches the file they name, and no missing one is made.
TEST(CommandLine, LinksPlantedInASharedFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root follows another user's link past the protection";
    const char* sysctl = "/proc/sys/fs/protected_symlinks";
    const std::string before = slurp(sysctl);
    if (before.empty() || !std::ofstream(sysctl).write("1\n", 2)) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    struct Restore {
        std::string value;
        ~Restore() { std::ofstream("/proc/sys/fs/protected_symlinks") << value; }
    } restore{before};
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    putFile(dir / "t", hex("00 01 02 01"));
    putFile(dir / "victim", hex("AA"));
    const std::filesystem::path sticky = dir / "sticky";
    std::filesystem::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(1);
        const bool planted = ::symlink((dir / "victim").c_str(), (sticky / "out.gz2").c_str()) == 0 &&
                             ::symlink((dir / "made").c_str(), (sticky / "new.gz2").c_str()) == 0;
        std::_Exit(planted ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the links could not be planted";
    for (const char* args : {"gzip2 -f -o sticky/out.gz2 t", "gzip2 -o sticky/new.gz2 t", "gzip2 -f -o sticky/new.gz2 t"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("ошибка записи файла"), std::string::npos) << run.err;
    }
    EXPECT_EQ(getFile(dir / "victim"), hex("AA"));
    EXPECT_FALSE(exists(dir / "made"));
}

// An output keeps its input's group, and made by root its owner too, as gzip, xz and zstd
// do: a setgid folder would give it the folder's group, root would own what it packed of
// another's. Where the group cannot be kept, the group loses its bits.
TEST(CommandLine, OwnersOfOutputs)
{
    if (::geteuid() != 0) GTEST_SKIP() << "files of other owners and groups are made by root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::filesystem::path shared = dir / "shared";  // a setgid folder of the group 4242
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 4242), 0);
    ::chmod(shared.c_str(), 02777);
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* as;  // the user who runs it: empty for root
        uid_t madeOwner;
        gid_t madeGroup;
        mode_t madeMode;
    } cases[] = {
        {"secret", 0, 5151, 0640, "", 0, 5151, 0640},
        {"theirs", 65534, 65534, 0600, "", 65534, 65534, 0600},
        {"mine", 65534, 5151, 0640, "setpriv --reuid=65534 --regid=65534 --clear-groups ", 65534, 4242, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path input = shared / c.name;
        putFile(input, hex("00 01 02 01"));
        ASSERT_EQ(::chown(input.c_str(), c.owner, c.group), 0);
        ::chmod(input.c_str(), c.mode);
        for (const char* args : {"gzip2 ", "ungzip2 "}) {
            const std::string command = std::string("cd '") + shared.string() + "' && " + c.as + "'" + ZORBATON_BINARY + "' " +
                                        args + c.name + " 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << args;
        }
        for (const char* suffix : {".gz2", ".out"}) {
            struct stat st {};
            ASSERT_EQ(::stat((input.string() + suffix).c_str(), &st), 0) << suffix;
            EXPECT_EQ(st.st_uid, c.madeOwner) << suffix;
            EXPECT_EQ(st.st_gid, c.madeGroup) << suffix;
            EXPECT_EQ(st.st_mode & 07777, c.madeMode) << suffix;
        }
    }
}

// Anything that is no subcommand, no file and no option of Qt's is a usage error, never
// the window; where the window has no display it says so in one line.
TEST(CommandLine, UsageErrorsAndStrictDispatch)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    putFile(dir / "u", hex("00 01 02 01"));
    for (const char* args : {"nosuch t", "help", "ungzip5", "--hlep", "-v gzip2 t", "t u", "gzip2 -x t", "gzip2 --stdot t",
                             "gzip2 -c t u", "gzip2 - -", "gzip2 -o x t u", "gzip2 -o", "gzip2 -c -o x t", "gzip2 -t t",
                             "ungzip2 -t -l t", "gzip2 ''", "ungzip2 ''", "factorial", "factorial 2.5", "factorial 1 2", "factorial abc",
                             "factorial -o", "factorial -c 5", "ungzip2 -l -c t", "ungzip2 -t -c t", "-geometry",
                             "gzip2 -cf t u"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("zorbaton --help"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(exists(dir / "t.gz2") || exists(dir / "x"));
    }
    for (const char* args : {"", "t", "file:///nowhere", "-platform xcb", "-style=fusion t"}) {
        SCOPED_TRACE(args);
        const Outcome run = zorbaton(dir, args);
        EXPECT_EQ(run.status, 1) << "the window, with no display";
        EXPECT_EQ(run.err, "zorbaton: the window cannot open a display (the subcommands need none: zorbaton --help)\n");
    }
    // A file or a folder named like a subcommand leaves the subcommand a subcommand;
    // ./gzip2 names the file.
    putFile(dir / "gzip2", hex("00 01"));
    std::filesystem::create_directory(dir / "ungzip4");
    EXPECT_EQ(zorbaton(dir, "gzip2", text(hex("00 01"))).out, text(hex("0E")));
    EXPECT_EQ(zorbaton(dir, "ungzip4", text(hex("00"))).out, text(identity()));
    EXPECT_EQ(zorbaton(dir, "./gzip2").status, 1) << "the window, with no display";
}

TEST(CommandLine, HelpNamesEveryButtonAndVersionTheRelease)
{
    TempDir dir;
    for (const char* args : {"--help", "ungzip3 --help", "factorial -h"}) {
        const Outcome help = zorbaton(dir, args);
        EXPECT_EQ(help.status, 0);
        for (const char* line : {"gzip2 ", "\"gzip2\"", "gzip4 ", "\"Комбинаторика\"", "ungzip4 ", "\"Восстановить\"",
                                 "factorial ", "\"факториал\"", "-f, --force", "-t, --test", "-l, --list"})
            EXPECT_NE(help.out.find(line), std::string::npos) << line;
        EXPECT_LT(help.out.find("  gzip2 "), help.out.find("  ungzip2 ")) << "in the order of the table";
        std::istringstream lines(help.out);
        std::set<std::size_t> after;  // the column after each button's caption, Cyrillic or not
        for (std::string line; std::getline(lines, line);) {
            std::size_t width = 0;
            for (char ch : line) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            EXPECT_LE(width, 80u) << line;
            const std::size_t quote = line.rfind('"');
            if (line.rfind("  ", 0) == 0 && quote != std::string::npos && line.find(" -> ") != std::string::npos) {
                const std::size_t text = line.find_first_not_of(' ', quote + 1);
                std::size_t column = 0;
                for (std::size_t i = 0; i < text; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
                after.insert(column);
            }
        }
        EXPECT_EQ(after.size(), 1u) << "the buttons' column is ragged";
    }
    for (const char* args : {"--version", "--version x", "gzip2 -V", "factorial --version"}) {
        const Outcome version = zorbaton(dir, args);
        EXPECT_EQ(version.status, 0) << args;
        EXPECT_EQ(version.out, std::string("zorbaton ") + ZORBATON_VERSION + "\n") << args;
    }
    EXPECT_EQ(zorbaton(dir, "--help x").out, zorbaton(dir, "--help").out) << "what follows is not looked at";
    // What goes to standard output through stdio is checked as every output is.
    putFile(dir / "p.gz4", Bytes{0});
    for (const char* args : {"--help", "--version", "gzip2 --help", "ungzip4 -l p.gz4", "ungzip4 -l p.gz4 p.gz4"}) {
        SCOPED_TRACE(args);
        const std::string command = "cd '" + dir.path().string() + "' && '" + ZORBATON_BINARY + "' " + args + " >/dev/full 2>err";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: (standard output): ошибка записи файла: No space left on device\n");
    }
}

// What the README says of the command line, held to what it does: each claim, as the
// README words it (its lines run on as one), with a command that shows it.
TEST(CommandLine, TheReadmesClaimsHold)
{
    std::ifstream file(ZORBATON_README);
    std::string readme;
    for (std::string word; file >> word;) readme += word + " ";
    TempDir dir;
    putFile(dir / "t", hex("00 01 02"));
    putFile(dir / "bad", hex("03"));
    putFile(dir / "d.gz2", hex("0A"));  // no terminator
    const struct {
        const char* claim;
        const char* args;
        int status;
        const char* made;  // a file the command writes, or none
    } cases[] = {
        {"The exit status is 0 when every file ended in \"ok\" with nothing else,", "gzip2 t", 0, "t.gz2"},
        {"1 otherwise (also after \"архив поврежден\", whose \".out\" is still written),", "ungzip2 d.gz2", 1, "d.out"},
        {"1 otherwise", "gzip2 bad t", 1, nullptr},
        {"and 2 for a wrong command line.", "gzip2 -x t", 2, nullptr},
        {"zorbaton ungzip2 a.gz2 # a.out (so does: zorbaton ungzip2 a)", "ungzip2 -f t", 0, "t.out"},
        {"zorbaton ungzip2 -t *.gz2 # -t, --test: restores into nothing; 1 and the message for damage it finds",
         "ungzip2 -t d.gz2", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        EXPECT_NE(readme.find(c.claim), std::string::npos) << "the README says it no more";
        const Outcome run = zorbaton(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.made != nullptr) {
            EXPECT_TRUE(std::filesystem::exists(dir / c.made));
        }
    }
}

// The command line's own texts come in the user's language where a catalogue holds it,
// English otherwise; the window's messages and the list's columns are the same in both.
TEST(CommandLine, ItsOwnTextsInTheUsersLanguage)
{
    const std::filesystem::path program = ZORBATON_BINARY;
    if (!std::filesystem::exists(program.parent_path() / "../share/locale/ru/LC_MESSAGES/zorbaton.mo"))
        GTEST_SKIP() << "no catalogue was built (msgfmt, from the package gettext, is missing)";
    TempDir dir;
    putFile(dir / "bad", hex("03"));
    putFile(dir / "p.gz4", Bytes{0});
    const struct {
        const char* args;
        std::string english, russian;  // the start of what it says, on standard error or output
    } cases[] = {
        {"-x", "zorbaton: unknown option: -x\nTry 'zorbaton --help'.\n",
         "zorbaton: неизвестный параметр: -x\nПодробнее: «zorbaton --help».\n"},
        {"--help", "usage: zorbaton SUBCOMMAND [OPTIONS] [FILE]...\n",
         "использование: zorbaton ПОДКОМАНДА [ПАРАМЕТРЫ] [ФАЙЛ]...\n"},
        {"gzip2 -o x bad bad", "zorbaton: -o takes one file\n", "zorbaton: -o принимает один файл\n"},
        {"gzip2 bad", "zorbaton: bad: 0-2\n", "zorbaton: bad: 0-2\n"},
        {"ungzip4 -l p.gz4", "         compressed        uncompressed  ratio uncompressed_name\n",
         "         compressed        uncompressed  ratio uncompressed_name\n"},
    };
    ::setenv("LC_ALL", "C.UTF-8", 1);  // which lets LANGUAGE choose
    for (const bool russian : {false, true}) {
        if (russian)
            ::setenv("LANGUAGE", "ru", 1);
        else
            ::unsetenv("LANGUAGE");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.args) + (russian ? " in Russian" : " in English"));
            const Outcome run = zorbaton(dir, c.args);
            const std::string& said = run.err.empty() ? run.out : run.err;
            EXPECT_EQ(said.substr(0, (russian ? c.russian : c.english).size()), russian ? c.russian : c.english);
        }
    }
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
}

// The output's permission bits are the input's, never more than a replaced file had, and
// 0666 under the umask from a stream; its times are the input's.
TEST(CommandLine, ModesAndTimesOfOutputs)
{
    const struct {
        const char* name;
        mode_t input;     // 0: a stream
        mode_t replaced;  // 0: no output before
        mode_t output;
    } cases[] = {
        {"private", 0600, 0, 0600}, {"group", 0640, 0, 0640}, {"usual", 0644, 0, 0644}, {"executable", 0755, 0, 0755},
        {"setuid is dropped", 04755, 0, 0755}, {"a private old output", 0644, 0600, 0600}, {"a stream", 0, 0, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        putFile(dir / "t", hex("00 01 02 01"));
        ::chmod((dir / "t").c_str(), c.input == 0 ? 0644 : c.input);
        const struct timespec times[2] = {{1000000000, 0}, {1234567890, 500000000}};
        ::utimensat(AT_FDCWD, (dir / "t").c_str(), times, 0);
        if (c.replaced != 0) {
            putFile(dir / "t.gz2", {9});
            ::chmod((dir / "t.gz2").c_str(), c.replaced);
        }
        const mode_t umask = ::umask(027);
        const Outcome run = c.input == 0 ? zorbaton(dir, "gzip2 -o t.gz2", text(hex("00 01 02 01"))) : zorbaton(dir, "gzip2 -f t");
        ::umask(umask);
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat st {};
        ASSERT_EQ(::stat((dir / "t.gz2").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.output);
        if (c.input != 0) {
            EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
            EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
        }
    }
}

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

// ulimit -f: a file too large is a failed write, and nothing is left of it.
TEST(CommandLine, FileSizeLimit)
{
    ASSERT_TRUE(filesLimited) << "the programs this test starts could fill the disk";
    TempDir dir;
    std::mt19937 rng(4);
    Bytes big(1 << 16);
    for (auto& b : big) b = static_cast<std::uint8_t>(rng() % 3);
    putFile(dir / "big", big);
    const std::string command =
        "cd '" + dir.path().string() + "' && ulimit -f 2 && '" + ZORBATON_BINARY + "' gzip2 big 2>err";  // 1 KiB
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: big.gz2: ошибка записи файла: File too large\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big", "err"}));
}

// Where /proc is not mounted, as in a bare container, an output still gets its name: from
// its descriptor where the process may link one, else copied out of the unnamed file.
TEST(CommandLine, OutputsWithoutProc)
{
    if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace can be had here (unshare -m)";
    // Without /proc the sanitizers' runtime reads no options and its leak checker fails.
    if (ZORBATON_SANITIZED) GTEST_SKIP() << "a sanitized program cannot run without /proc";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    putFile(dir / "t", hex("00 01 02 01"));
    ::chmod((dir / "t").c_str(), 0644);
    const struct {
        const char* who;
        std::string as;  // how zorbaton is started
    } cases[] = {
        {"this user", ""},
        {"an ordinary user, who may not link a descriptor", "setpriv --reuid=65534 --regid=65534 --clear-groups "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        std::remove((dir / "t.gz2").c_str());
        const std::string command = "cd '" + dir.path().string() + "' && unshare -m sh -c 'mount -t tmpfs none /proc && " +
                                    c.as + "\"" + ZORBATON_BINARY + "\" gzip2 t'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(getFile(dir / "t.gz2"), hex("66"));
        struct stat st {};
        ::stat((dir / "t.gz2").c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
        EXPECT_EQ(names.size(), 2u) << "a hidden file is left";
    }
}

// Runs zorbaton ARGS in dir with linkat refused (EPERM) by a seccomp filter, as a kernel
// does that lets no ordinary user link a descriptor and has no /proc to link through.
static int withoutLinkat(const TempDir& dir, const std::vector<std::string>& args)
{
    const pid_t child = ::fork();
    if (child == 0) {
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program {4, filter};
        if (::chdir(dir.path().c_str()) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            std::_Exit(126);
        std::vector<char*> argv{const_cast<char*>(ZORBATON_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ZORBATON_BINARY, argv.data());
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, OutputsWhereNoLinkCanBeHad)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    ::chmod((dir / "t").c_str(), 0640);
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ::utimensat(AT_FDCWD, (dir / "t").c_str(), times, 0);
    ASSERT_EQ(withoutLinkat(dir, {"gzip2", "t"}), 0);
    EXPECT_EQ(getFile(dir / "t.gz2"), hex("66"));
    struct stat st {};
    ::stat((dir / "t.gz2").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), 2u) << "a hidden file is left";
}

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
    terminal.before = [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(126);  // root has no such limit
        const struct rlimit one {1, 1};
        ::setrlimit(RLIMIT_NPROC, &one);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak checker of a sanitized build needs a thread
    };
    EXPECT_EQ(onTerminal(dir, {"gzip2", "t"}, terminal).status, 0);
    EXPECT_EQ(getFile(dir / "t.gz2"), hex("FF FF FF FF FF 7F"));
    EXPECT_EQ(onTerminal(dir, {"factorial", "-o", "f", "100000"}, terminal).status, 0);
    EXPECT_EQ(text(getFile(dir / "f")) + "\n", expected.out);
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
    const std::filesystem::path tasks = "/proc/" + std::to_string(child) + "/task";
    // Waiting in write(1, ...) or writev(1, ...), on any of its threads.
    const auto writing = [&] {
        std::error_code e;
        for (const auto& t : std::filesystem::directory_iterator(tasks, e)) {
            const std::string call = slurp(t.path() / "syscall");
            if (call.rfind("1 0x1 ", 0) == 0 || call.rfind("20 0x1 ", 0) == 0) return true;
        }
        return false;
    };
    int count = -1;
    for (int i = 0; i < 2000 && count < 0; ++i) {
        if (writing()) {
            std::error_code e;
            count = static_cast<int>(std::distance(std::filesystem::directory_iterator(tasks, e), {}));
            if (maps) *maps = slurp("/proc/" + std::to_string(child) + "/maps");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    char buffer[65536];
    while (::read(out[0], buffer, sizeof buffer) > 0) {}
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return count;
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

// The window is looked for beside the program, but never where another user could have
// put a program under its name: a folder that others may write into, even a sticky one.
TEST(CommandLine, NoWindowStartedFromAFolderOthersWrite)
{
    TempDir dir;
    std::filesystem::copy_file(ZORBATON_BINARY, dir / "zorbaton");
    ::chmod((dir / "zorbaton").c_str(), 0755);
    const std::string script = "#!/bin/sh\ntouch ran\n";
    putFile(dir / "zorbaton-window", Bytes(script.begin(), script.end()));
    ::chmod((dir / "zorbaton-window").c_str(), 0755);
    for (const mode_t mode : {mode_t{01777}, mode_t{0775}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        ::chmod(dir.path().c_str(), mode);
        std::filesystem::remove(dir / "ran");
        const std::string command = "cd '" + dir.path().string() + "' && ./zorbaton 2>err";
        const int status = std::system(command.c_str());
        const bool shared = mode != 0755;
        EXPECT_EQ(exists(dir / "ran"), !shared);
        if (shared) {
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        }
    }
    ::chmod(dir.path().c_str(), 0700);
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
        // -q no line comes, and the input only after that second and more.
        terminal.during = [&](const Screen& screen) {
            const int fd = ::open((dir / c.name).c_str(), O_WRONLY);
            if (c.shown)
                EXPECT_TRUE(screen.waitFor("%")) << "no progress line";
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1600));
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

// An output's contents are on the disk before it takes its name: a crash after the
// rename never leaves an empty or half-written file under the name.
TEST(CommandLine, ContentsReachTheDiskBeforeTheName)
{
    TempDir dir;
    putFile(dir / "t", hex("00 01 02 01"));
    for (const char* args : {"gzip2 t", "gzip2 -f t", "factorial -o f 30"}) {
        SCOPED_TRACE(args);
        std::remove((dir / "log").c_str());
        // The sanitizers' runtime does not mind coming after the preloaded calls.
        const std::string command = "cd '" + dir.path().string() + "' && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                                    ZORBATON_SYNC_SHIM + "' ZORBATON_SYNC_LOG=log '" + ZORBATON_BINARY + "' " + args;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string log = text(getFile(dir / "log"));
        ASSERT_NE(log.find("rename"), std::string::npos) << log;
        EXPECT_LT(log.find("fsync"), log.find("rename")) << log;
        EXPECT_NE(log.find("fsync folder", log.find("rename")), std::string::npos) << "the new name is not on the disk: " << log;
    }
}

// Many files: every output's contents are on the disk before any takes its name, and their
// folder's names are synced once, after the last; a crash before the sync leaves no output
// under its name, and what stood there before as it was.
TEST(CommandLine, ManyOutputsAreSyncedThenNamedTogether)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) putFile(dir / name, hex("00 01 02 01"));
    putFile(dir / "b.gz2", hex("ff"));
    const std::string run = "cd '" + dir.path().string() + "' && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" +
                            ZORBATON_SYNC_SHIM + "' ";
    ASSERT_NE(std::system((run + "ZORBATON_SYNC_KILL=1 '" + ZORBATON_BINARY + "' gzip2 -f a b c").c_str()), 0);
    EXPECT_FALSE(exists(dir / "a.gz2"));
    EXPECT_EQ(getFile(dir / "b.gz2"), hex("ff"));
    EXPECT_FALSE(exists(dir / "c.gz2"));
    ASSERT_EQ(std::system((run + "ZORBATON_SYNC_LOG=log '" + ZORBATON_BINARY + "' gzip2 -f a b c").c_str()), 0);
    const std::string log = text(getFile(dir / "log"));
    std::vector<std::string> calls;
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) calls.push_back(log.substr(at, end - at));
    const auto first = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    const auto last = [&](const std::string& call) { return calls.rend() - std::find(calls.rbegin(), calls.rend(), call) - 1; };
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "rename"), 3) << log;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync"), 3) << log;
    EXPECT_LT(last("fsync"), first("rename")) << log;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync folder"), 1) << log;
    EXPECT_GT(first("fsync folder"), last("rename")) << log;
    for (const char* name : {"a.gz2", "b.gz2", "c.gz2"}) EXPECT_EQ(getFile(dir / name), hex("66")) << name;
    // What is said of them comes in their order: an "ok" that waits for its name comes
    // before the next file's message.
    ASSERT_NE(std::system((run + "'" + ZORBATON_BINARY + "' gzip2 -v -f a none c 2>err").c_str()), 0);
    EXPECT_EQ(text(getFile(dir / "err")), "zorbaton: a: ok\nzorbaton: none: нет файла\nzorbaton: c: ok\n");
}
