#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/operations.h"
#include "app/filetext.h"
#include "app/frame.h"
#include "app/platform.h"
#include "app/write_fully.h"
#include "app/factorial_digits.h"
#include "zorbaton.h"

namespace {

constexpr int usageError = 2;

struct ProgramEnded {};  // a report that ends the window ends only the file at hand here

// Reports go to standard error as "zorbaton: FILE: text"; "ok" only when asked for.
class StderrPlatform final : public Module1::Platform {
public:
    explicit StderrPlatform(bool verbose) : verbose_(verbose) {}

    void startFile(const std::string& name)
    {
        name_ = name;
        clean_ = true;
    }
    // Whether the file at hand ended in "ok" with no other message.
    bool clean() const { return clean_; }

    void message(const std::string& prompt, const std::string&) override
    {
        if (prompt != "ok")
            clean_ = false;
        else if (!verbose_)
            return;
        std::lock_guard<std::mutex> lock(line_);
        if (lineShown_) std::fputs("\r\033[K", stderr);  // over the progress line, which comes back
        std::fprintf(stderr, "zorbaton: %s: %s\n", name_.c_str(), prompt.c_str());
    }
    [[noreturn]] void endProgram() override { throw ProgramEnded{}; }

    // On a terminal, work that takes longer than a second shows how far it has come, on
    // one line kept up to date and cleared at the end.
    void runLong(const Module1::LongWork& work) override
    {
        Module1::WorkProgress progress;
        if (::isatty(STDERR_FILENO) == 0) {
            work(progress);
            return;
        }
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work(progress);
            done = true;
        });
        const auto start = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done || std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) continue;
            std::lock_guard<std::mutex> lock(line_);
            std::fprintf(stderr, "\rzorbaton: %s: %3d%%", name_.c_str(), static_cast<int>(progress.fraction() * 100));
            lineShown_ = true;
        }
        worker.join();
        if (lineShown_) std::fputs("\r\033[K", stderr);
        lineShown_ = false;
    }

private:
    bool verbose_;
    std::string name_;
    bool clean_ = true;
    std::mutex line_;         // the progress line and the messages, one at a time
    bool lineShown_ = false;  // the progress line stands on the terminal
};

int usage(const char* what)
{
    std::fprintf(stderr, "zorbaton: %s\nTry 'zorbaton --help'.\n", what);
    return usageError;
}

int help()
{
    std::printf("usage: zorbaton SUBCOMMAND [OPTIONS] FILE...\n"
                "       zorbaton factorial [-o FILE] N\n"
                "       zorbaton [FILE]    the window, with FILE in the box of its format\n\n"
                "Each subcommand does what its button in the window does:\n");
    for (const Operation& op : operations()) {
        std::string button = std::string("\"") + op.caption + "\"";
        // Padded by characters, not bytes: the captions are UTF-8.
        std::size_t shown = 0;
        for (char c : button) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        button.append(shown < 16 ? 16 - shown : 1, ' ');
        if (!op.onFile())
            std::printf("  %-10s %sN -> the digits of N!\n", op.command, button.c_str());
        else if (*op.file.inSuffix == '\0')
            std::printf("  %-10s %sFILE -> FILE%s\n", op.command, button.c_str(), op.file.outSuffix);
        else
            std::printf("  %-10s %sFILE%s (or FILE) -> FILE%s\n", op.command, button.c_str(), op.file.inSuffix,
                        op.file.outSuffix);
    }
    std::printf("\nOptions:\n"
                "  -c, --stdout   write to standard output; FILE - reads standard input and writes there\n"
                "  -o FILE        factorial: write exactly the digits to FILE\n"
                "  -v, --verbose  say \"ok\" for every file done\n"
                "  -h, --help     this text\n"
                "  -V, --version  the version\n\n"
                "Messages are those of the window, as \"zorbaton: FILE: message\". A file that fails is\n"
                "left unwritten and the next ones still go. Exit status: 0 when every file ended in\n"
                "\"ok\" and nothing else, 1 otherwise, 2 for a wrong command line.\n");
    return 0;
}

bool writeOut(const std::string& text)
{
    if (Module1::writeFully(STDOUT_FILENO, text.data(), text.size())) return true;
    Module1::report("ошибка записи файла");
    return false;
}

bool isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isStream(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
}

// One file through one operation; whether it ended in "ok" alone.
bool runOnFile(const Operation& op, const std::string& name, bool toStdout, StderrPlatform& platform)
{
    platform.startFile(name);
    // A packed file is named as the shell completes it, or by its base.
    const std::string base =
        hasSuffix(name, op.file.inSuffix) ? name.substr(0, name.size() - std::strlen(op.file.inSuffix)) : name;
    std::string input = base + op.file.inSuffix;
    // "-", and a stream such as <(...), are read as they are named, and what comes of
    // them goes to standard output: there is no folder to put a file beside them.
    const bool standard = name == "-" || (!isFile(input) && isStream(name));
    if (standard) input = name;
    Module1::WorkProgress* progress = nullptr;
    const Module1::Ends ends{[&]() -> std::unique_ptr<Module1::Source> { return Module1::openSource(input, true, progress); },
                             [&]() -> std::unique_ptr<Module1::Sink> {
                                 if (standard || toStdout) return std::make_unique<Module1::FdSink>(STDOUT_FILENO);
                                 if (base.empty()) return std::make_unique<Module1::FailedSink>();
                                 return std::make_unique<Module1::FileSink>(base + op.file.outSuffix);
                             }};
    bool done = false;
    Module1::runLong([&](Module1::WorkProgress& p) {
        progress = &p;
        try {
            done = Module1::runStep(op.file, ends, [](const Module1::Counts&) {});
        } catch (const ProgramEnded&) {
            done = false;  // the report that ends the window ends only this file
        }
    });
    return done && platform.clean();
}

// A whole number with an optional sign; none for anything else.
std::optional<long long> wholeNumber(const std::string& s)
{
    std::size_t i = s.size() > 1 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = std::min(value * 10 + (s[i] - '0'), 1LL << 40);  // far beyond the range is far enough
    }
    return s[0] == '-' ? -value : value;
}

int factorial(const std::vector<std::string>& args, const char* file, StderrPlatform& platform)
{
    if (args.size() != 1) return usage("factorial takes one number");
    const std::optional<long long> n = wholeNumber(args[0]);
    if (!n) return usage(("not a whole number: " + args[0]).c_str());
    platform.startFile(args[0]);
    if (*n > ZORBATON_FACTORIAL_MAX || *n < INT32_MIN) {
        Module1::report("n вне диапазона");
        return 1;
    }
    std::string digits;
    Module1::runLong([&](Module1::WorkProgress& p) { digits = Module1::factorialDigits(static_cast<std::int32_t>(*n), p); });
    if (file == nullptr) return writeOut(digits + "\n") ? 0 : 1;
    platform.startFile(file);
    return Module1::writeAll(file, digits) ? 0 : 1;
}

}  // namespace

std::optional<int> runCommandLine(int argc, char* argv[])
{
    if (argc < 2) return std::nullopt;
    const std::string first = argv[1];
    if (first == "-h" || first == "--help") return help();
    if (first == "-V" || first == "--version") {
        std::printf("zorbaton %s\n", zorbaton_version());
        return 0;
    }
    const Operation* op = operationNamed(first.c_str());
    if (op == nullptr) {
        if (argc == 2 && first[0] != '-') return std::nullopt;  // a file for the window
        if (first[0] == '-') return std::nullopt;               // the window's own options
        return usage(("no such subcommand: " + first).c_str());
    }

    bool toStdout = false;
    bool verbose = false;
    const char* outFile = nullptr;
    bool options = true;
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-c" || a == "--stdout")) {
            toStdout = true;
        } else if (options && (a == "-v" || a == "--verbose")) {
            verbose = true;
        } else if (options && a == "-o" && !op->onFile()) {
            if (++i == argc) return usage("-o needs a file");
            outFile = argv[i];
        } else if (options && a.size() > 1 && a[0] == '-' && (op->onFile() || !wholeNumber(a))) {
            return usage(("unknown option: " + a).c_str());
        } else {
            args.push_back(a);
        }
    }
    StderrPlatform platform(verbose);
    Module1::Platform& previous = Module1::setPlatform(platform);
    int status = 0;
    if (!op->onFile()) {
        status = factorial(args, outFile, platform);
    } else if (args.empty()) {
        status = usage((first + " needs a file").c_str());
    } else {
        for (const std::string& name : args)
            if (!runOnFile(*op, name, toStdout, platform)) status = 1;
    }
    Module1::setPlatform(previous);
    return status;
}
