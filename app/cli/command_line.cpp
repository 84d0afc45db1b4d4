#include "cli/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shared/cleanup.h"
#include "cli/command_options.h"
#include "cli/said.h"
#include "shared/descriptor_name.h"
#include "shared/factorial_digits.h"
#include "shared/filetext.h"
#include "shared/frame.h"
#include "shared/operations.h"
#include "shared/platform.h"
#include "cli/shown_name.h"
#include "cli/terminal_reports.h"
#include "cli/held_outputs.h"
#include "cli/output_to.h"
#include "shared/work_threads.h"
#include "zorbaton.h"

using namespace Module1;

namespace {

constexpr int usageError = 2;

// What went to standard output through stdio, checked as every other output is: a full
// disk, a closed pipe or a descriptor closed from the start ends in status 1, with the
// message of a failed write.
int withStdoutChecked(int status, bool quiet = false)
{
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written && !closedAtStart(STDOUT_FILENO)) return status;
    const int error = written ? EBADF : errno != 0 ? errno : EIO;
    if (!quiet)
        std::fprintf(stderr, "zorbaton: (standard output): %s: %s\n", zorbaton_message(ZORBATON_WRITE_FAILED),
                     std::strerror(error));
    return 1;
}

int usage(const std::string& what)
{
    std::fprintf(stderr, "zorbaton: %s\n%s\n", what.c_str(), said(Said::tryHelp));
    return usageError;
}

int help()
{
    std::fputs(said(Said::helpUsage), stdout);
    const char* file = said(Said::helpFile);
    for (const char* command : {"gzip2", "ungzip2", "gzip3", "ungzip3", "gzip4", "ungzip4", "factorial"}) {
        const Operation& op = *operationNamed(command);
        std::string button = std::string("\"") + op.caption + "\"";
        button.append(16 - std::min<std::size_t>(shownWidth(button), 15), ' ');  // characters: the captions are UTF-8
        if (!op.onFile())
            std::printf("  %-10s %s%s\n", op.command, button.c_str(), said(Said::helpFactorialDigits));
        else if (!op.restores())
            std::printf("  %-10s %s%s -> %s%s\n", op.command, button.c_str(), file, file, op.file.outSuffix);
        else
            std::printf("  %-10s %s%s%s%s -> %s%s\n", op.command, button.c_str(), file, op.file.inSuffix,
                        said(Said::helpOrFile), file, op.file.outSuffix);
    }
    std::fputs(said(Said::helpRest), stdout);
    return withStdoutChecked(0);
}

int version()
{
    std::printf("zorbaton %s\n", zorbaton_version());
    return withStdoutChecked(0);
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

// Where one named file's bytes come from and go.
struct Names {
    std::string base;   // what the output suffix is added to
    std::string input;  // what is read
    bool standard;      // a stream: read as named, and out to standard output
};

Names namesOf(const Operation& op, const std::string& name)
{
    // A packed file is named as the shell completes it, or by its base.
    const std::string base =
        hasSuffix(name, op.file.inSuffix) ? name.substr(0, name.size() - std::strlen(op.file.inSuffix)) : name;
    // "-", and a stream such as <(...), are read as they are named, and what comes of
    // them goes to standard output: there is no folder to put a file beside them.
    // So is a name for a descriptor (/dev/stdin, /dev/fd/3), whatever it points at: nothing
    // is ever made beside it.
    const bool standard = name == "-" || descriptorNamed(name) || (!isFile(base + op.file.inSuffix) && isStream(name));
    return {base, standard ? name : base + op.file.inSuffix, standard};
}

bool toStandardOutput(const CommandOptions& o, const std::string& name)
{
    return !o.test && !o.list && !o.output && (o.toStdout || namesOf(*o.op, name).standard);
}

bool isTerminal(const std::string& path)
{
    if (const std::optional<int> fd = descriptorNamed(path)) return ::isatty(*fd) != 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool terminal = fd >= 0 && ::isatty(fd) != 0;
    if (fd >= 0) ::close(fd);
    return terminal;
}

// What the whole run may not do, as gzip refuses it before touching a file.
std::string refusal(const CommandOptions& o)
{
    int toStdout = 0;
    bool fromTerminal = false;  // by any name: -, /dev/stdin, /dev/tty
    for (const std::string& name : o.files) {
        toStdout += toStandardOutput(o, name);
        fromTerminal = fromTerminal || (name == "-" ? ::isatty(STDIN_FILENO) != 0 : isTerminal(name));
    }
    if (toStdout > 1) return said(Said::joinedOutputs);
    if (o.force || !o.op->onFile()) return {};  // the factorial's digits are text
    // Every output of a file operation is binary: a terminal would take its bytes as commands.
    if ((toStdout > 0 && ::isatty(STDOUT_FILENO) != 0) || (o.output && isTerminal(*o.output)))
        return said(Said::binaryToTerminal);
    if (fromTerminal && o.op->restores()) return said(Said::packedFromTerminal);
    return {};
}

// Whether a file is the input itself: the same file through any name or link.
const char* itself() { return said(Said::isTheInput); }

// Standard output, unless it was closed when the program started: then what goes there
// fails, rather than vanish into the /dev/null put in its place. Never the input itself,
// which would read its own output back and grow without end (-c f.gz2 >> f.gz2).
std::unique_ptr<Sink> standardOutput(const struct stat* input = nullptr, TerminalReports* reports = nullptr)
{
    const char* name = said(Said::standardOutput);
    if (closedAtStart(STDOUT_FILENO)) return std::make_unique<FailedSink>(EBADF, name);
    struct stat st {};
    if (reports != nullptr && ::fstat(STDOUT_FILENO, &st) == 0 && isInput(st, input)) {
        reports->say(name, itself());
        return nullptr;
    }
    return std::make_unique<FdSink>(STDOUT_FILENO, false, name);
}

// The output of a name, under -f's rule: a file that stands is replaced only with it, and
// the input never, not even with it.
std::unique_ptr<Sink> outputFile(const std::string& path, const struct stat* input, const CommandOptions& o, TerminalReports& reports,
                                 HeldOutputs* held = nullptr)
{
    OutputTo to = outputTo(path, input, OutputRules{input, o.force}, o.output.has_value(),
                           held != nullptr ? held->holderFor(path) : FileSink::Holder{});
    if (to.refusal == Refusal::isTheInput) reports.say(path, itself());
    if (to.refusal == Refusal::exists) reports.say(path, said(Said::alreadyExists));
    return std::move(to.sink);
}

// What -l shows of one file, or of all of them: gzip's columns.
void listLine(std::uint64_t packed, std::uint64_t restored, const std::string& name)
{
    const double ratio = restored == 0 ? 0.0 : 100.0 * (static_cast<double>(restored) - static_cast<double>(packed)) / static_cast<double>(restored);
    std::printf("%19llu %19llu %5.1f%% %s\n", static_cast<unsigned long long>(packed), static_cast<unsigned long long>(restored),
                ratio, shownName(name).c_str());
}

struct Totals {
    std::uint64_t packed = 0, restored = 0;
    int files = 0;
};

// One file through one operation; whether it ended in "ok" alone.
bool runOnFile(const CommandOptions& o, const std::string& name, TerminalReports& reports, Totals& totals,
               HeldOutputs* held)
{
    const Operation& op = *o.op;
    const Names names = namesOf(op, name);
    reports.startFile(names.input);  // what was looked for: X.gz4 for "ungzip4 X"
    Progress* progress = nullptr;
    std::uint64_t packed = 0;    // for -l: the bytes read,
    std::uint64_t restored = 0;  // and those written
    const Ends ends{[&]() -> std::unique_ptr<Source> { return openSource(names.input, true, progress); },
                    [&](const Source& in) -> std::unique_ptr<Sink> {
                        if (o.test || o.list) return std::make_unique<CountingSink>(restored);
                        if (o.output) return outputFile(*o.output, in.file(), o, reports);
                        if (names.standard || o.toStdout) return standardOutput(in.file(), &reports);
                        if (names.base.empty()) return std::make_unique<FailedSink>();
                        return outputFile(names.base + op.file.outSuffix, in.file(), o, reports, held);
                    }};
    bool done = false;
    runLong([&](Progress& p) {
        progress = &p;
        try {
            done = runStep(op.file, ends, Plot{});  // no plot: each step stops as soon as it knows
            packed = static_cast<std::uint64_t>(p.done());
        } catch (const ProgramEnded&) {
            done = false;  // the report that ends the window ends only this file
        }
    });
    done = done && reports.clean();
    if (done && o.list) {
        if (totals.files++ == 0) std::printf("%19s %19s  %s\n", said(Said::listCompressed), said(Said::listUncompressed),
                                             said(Said::listRest));
        listLine(packed, restored, names.standard ? name : names.base + op.file.outSuffix);
        totals.packed += packed;
        totals.restored += restored;
    }
    return done;
}

int factorial(const CommandOptions& o, TerminalReports& reports)
{
    const std::string& arg = o.files.front();
    const std::optional<long long> n = wholeNumber(arg);
    if (!n) return usage(said(Said::notAWholeNumber) + arg);
    reports.startFile(arg);
    if (!factorialInRange(*n)) {
        report(ZORBATON_OUT_OF_RANGE);
        return 1;
    }
    // An output that may not be written is refused before the work, which may take
    // seconds: -o naming a file that stands, without -f.
    std::unique_ptr<Sink> out;
    if (o.output) {
        reports.startFile(*o.output);
        out = outputFile(*o.output, nullptr, o, reports);
        if (!out) return 1;
        if (out->failed()) {
            reportFailure(Message::writeFailed, {out->name(), out->error()});
            return 1;
        }
        reports.startFile(arg);
    }
    std::optional<std::string> made;
    runLong([&](Progress& p) { made = factorialDigits(static_cast<std::int32_t>(*n), p); });
    if (!made) {
        report(ZORBATON_NO_MEMORY);
        return 1;
    }
    std::string& digits = *made;
    if (o.output) {
        reports.startFile(*o.output);
    } else {
        digits += '\n';
        out = standardOutput();
    }
    out->write(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size());
    if (!out->commit()) {
        reportFailure(Message::writeFailed, {out->name(), out->error()});
        return 1;
    }
    report(Message::ok);
    return 0;
}

int runSubcommand(const CommandOptions& given)
{
    CommandOptions o = given;
    if (o.help) return help();
    if (o.version) return version();
    if (o.op->onFile() && o.files.empty()) o.files.push_back("-");  // a filter, as gzip is
    if (const std::string why = refusal(o); !why.empty()) return usage(why);
    setWorkThreads(o.threads);
    TerminalReports reports(o.quiet, o.verbose);
    Platform& previous = setPlatform(reports);
    int status = 0;
    if (!o.op->onFile()) {
        status = factorial(o, reports);
    } else {
        Totals totals;
        // Many files' outputs are synced and named together.
        std::optional<HeldOutputs> held;
        if (o.files.size() > 1 && !o.toStdout && !o.test && !o.list) held.emplace(reports);
        for (const std::string& name : o.files) {
            if (!runOnFile(o, name, reports, totals, held ? &*held : nullptr)) status = 1;
            if (held) held->nameIfFull();
        }
        if (held) {
            held->nameAll();
            if (held->failed()) status = 1;
        }
        if (totals.files > 1) listLine(totals.packed, totals.restored, said(Said::listTotals));
        if (o.list) status = withStdoutChecked(status, o.quiet);
    }
    setPlatform(previous);
    return status;
}

}  // namespace

std::optional<int> runCommandLine(int argc, char* argv[])
{
    if (forTheWindow(argc, argv)) return std::nullopt;
    const std::string first = argv[1];
    // What comes after them is not looked at, as gzip does.
    if (first == "-h" || first == "--help") return help();
    if (first == "-V" || first == "--version") return version();
    const Operation* op = operationNamed(first.c_str());
    if (op == nullptr && argc == 2 && windowOptionNeedsValue(first)) return usage(shownName(first) + said(Said::needsAValue));
    if (op == nullptr)
        return usage((first.size() > 1 && first[0] == '-' ? said(Said::unknownOption) : said(Said::noSuchSubcommand)) +
                     shownName(first));
    const auto options = readOptions(*op, argc, argv);
    if (const auto* why = std::get_if<std::string>(&options)) return usage(shownName(*why));
    return runSubcommand(std::get<CommandOptions>(options));
}
