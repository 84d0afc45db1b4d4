#pragma once
// The command line, run as a user runs it: the real program, in a folder of its own, with
// no display to be had. Its tests are split by topic, each file on these helpers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

using Module1::Bytes;

// No file that a program started here writes grows past this: a slip that makes one run
// away fails its test, instead of filling the disk.
inline const bool filesLimited = [] {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, rlim_t{512} << 20);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}();

struct Outcome {
    int status;
    std::string out, err;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs "zorbaton ARGS" in dir with the bytes of input on its standard input. The xcb
// platform and no DISPLAY: a window, or anything else that wants a display, would fail.
inline Outcome zorbaton(const TempDir& dir, const std::string& args, const std::string& input = "")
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
    explicit Screen(pid_t child) : program(child) {}
    const pid_t program;  // the program's process, for a look at it through /proc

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

// The program and its library, copied into a folder that every user may enter: a test
// that runs it as another user cannot count on the build's folders being open to them (a
// checkout in /root is not). It runs with LD_LIBRARY_PATH set to the folder.
struct OpenToAll {
    std::string folder, program;
};

inline const OpenToAll& openToAll()
{
    static const TempDir dir;
    static const OpenToAll copies = [] {
        ::chmod(dir.path().c_str(), 0755);
        const std::filesystem::path library = ZORBATON_LIBRARY;
        std::filesystem::copy_file(library, dir.path() / library.filename());
        std::filesystem::copy_file(ZORBATON_BINARY, dir / "zorbaton");
        return OpenToAll{dir.path(), dir / "zorbaton"};
    }();
    return copies;
}

struct Terminal {
    std::string program = ZORBATON_BINARY;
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

inline Shown onTerminal(const TempDir& dir, const std::vector<std::string>& args, const Terminal& terminal)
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
        std::vector<char*> argv{const_cast<char*>(terminal.program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("DISPLAY");
        ::execv(terminal.program.c_str(), argv.data());
        std::_Exit(127);
    }
    if (!terminal.typed.empty() && ::write(master, terminal.typed.data(), terminal.typed.size()) < 0) ADD_FAILURE() << "not typed";
    Screen screen(child);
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

inline int onTerminal(const TempDir& dir, const std::vector<std::string>& args, bool out, bool in)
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
inline Held withInputHeldOpen(const TempDir& dir, const std::string& args, const Bytes& input)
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

inline std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline Bytes identity()
{
    Bytes p(256);
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return p;
}

inline Bytes blockOf5()
{
    Bytes b;
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {5, 0});
    return b;
}

inline Bytes packedBlockOf5()
{
    Bytes b(32, 0xFF);
    b.push_back(5);
    return b;
}

// Devices of the test's own in dir, each by its name there, where they can be made (as
// root, who could replace the machine's); the machine's otherwise, which a user cannot
// replace. "{null}" and "{full}" in text become their names.
inline std::string withDevices(const TempDir& dir, std::string text)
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
