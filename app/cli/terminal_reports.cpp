#include "cli/terminal_reports.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/shown_name.h"
#include "base/worker.h"

namespace {

// The last 'keep' characters of s.
std::string tailOf(const std::string& s, std::size_t keep)
{
    std::size_t from = s.size();
    for (std::size_t kept = 0; from > 0 && kept < keep;) kept += (static_cast<unsigned char>(s[--from]) & 0xC0) != 0x80;
    return s.substr(from);
}

// The terminal's width on standard error; 80 where it says none.
std::size_t terminalWidth()
{
    struct winsize size {};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// "zorbaton: NAME: 42%" in fewer characters than the terminal is wide, so that it never
// wraps onto a second line that the next update could not reach: a long name loses its
// beginning, and on a very narrow terminal only the figure is left.
std::string progressLine(const std::string& name, int percent, std::size_t width)
{
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%", percent);
    const std::size_t room = width - 1;  // the last column would wrap on some terminals
    const std::size_t frame = std::strlen("zorbaton: ") + std::strlen(": ") + std::strlen(figure);
    if (frame + shownWidth(name) <= room) return "zorbaton: " + name + ": " + figure;
    if (frame + 2 <= room) return "zorbaton: …" + tailOf(name, room - frame - 1) + ": " + figure;
    return std::strlen(figure) <= room ? figure : "";
}

}  // namespace

void TerminalReports::startFile(const std::string& name)
{
    name_ = name;
    clean_ = true;
    settled_ = false;
    confirmHeld_ = false;
}

void TerminalReports::show(const std::string& file, const std::string& text)
{
    if (beforeMessage_ && !inBeforeMessage_) {
        inBeforeMessage_ = true;
        beforeMessage_();
        inBeforeMessage_ = false;
    }
    if (quiet_) return;
    std::lock_guard<std::mutex> lock(line_);
    if (lineShown_) std::fputs("\r\033[K", stderr);  // over the progress line
    lineShown_ = false;
    settled_ = true;  // the answer is known: no figure comes after it
    std::fprintf(stderr, "zorbaton: %s: %s\n", shownName(file).c_str(), text.c_str());
}

void TerminalReports::say(const std::string& file, const std::string& text)
{
    clean_ = false;
    show(file, text);
}

void TerminalReports::message(const std::string& prompt, const std::string&)
{
    clean_ = false;
    show(name_, prompt);
}

void TerminalReports::confirm()
{
    if (std::exchange(confirmHeld_, false)) return;
    if (verbose_) show(name_, Module1::textOf(Module1::Message::ok));
}

void TerminalReports::lateOk(const std::string& file)
{
    if (verbose_) show(file, Module1::textOf(Module1::Message::ok));
}

void TerminalReports::lateFailure(const std::string& output, int error)
{
    showFailure(Module1::textOf(Module1::Message::writeFailed), {output, error});
}

void TerminalReports::failure(const std::string& prompt, const Module1::Why& why)
{
    clean_ = false;
    showFailure(prompt, why);
}

void TerminalReports::showFailure(const std::string& prompt, const Module1::Why& why)
{
    const std::string reason = why.reason != nullptr ? why.reason : why.error != 0 ? std::strerror(why.error) : "";
    show(why.file.empty() ? name_ : why.file, reason.empty() ? prompt : prompt + ": " + reason);
}

void TerminalReports::runLong(const Module1::LongWork& work)
{
    Module1::Progress progress;
    if (quiet_ || ::isatty(STDERR_FILENO) == 0) {
        work(progress);
        return;
    }
    // The line comes only for work that takes a second, and then ten times a second.
    const auto start = std::chrono::steady_clock::now();
    Module1::runPolled([&] { work(progress); },
                       [&] {
                           if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return true;
                           std::lock_guard<std::mutex> lock(line_);
                           if (settled_) return true;
                           const std::string line = progressLine(shownName(name_), static_cast<int>(progress.fraction() * 100), terminalWidth());
                           std::fprintf(stderr, "\r\033[K%s", line.c_str());
                           lineShown_ = true;
                           return true;
                       },
                       std::chrono::milliseconds(100));
    if (lineShown_) std::fputs("\r\033[K", stderr);
    lineShown_ = false;
}
