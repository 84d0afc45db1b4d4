/*
 * Prints reports to stderr and keeps in clean_ whether the file at hand is still free of
 * complaints. startFile comes before a file's other calls, since messages and the progress line
 * take their name from it. Long work runs on a worker while the calling thread redraws a
 * percentage; the line_ mutex keeps the worker's reports from mixing with that line.
 */
#include "app/terminal_reports.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/shown_name.h"
#include "core/worker.h"

void TerminalReports::startFile(const std::string& name)
{
    name_ = name;
    clean_ = true;
}

void TerminalReports::show(const std::string& file, const std::string& text)
{
    if (quiet_) return;
    std::lock_guard<std::mutex> lock(line_);
    if (lineShown_) std::fputs("\r\033[K", stderr);  // over the progress line, which comes back
    std::fprintf(stderr, "zorbaton: %s: %s\n", shownName(file).c_str(), text.c_str());
}

void TerminalReports::say(const std::string& file, const std::string& text)
{
    // Recorded before show, which returns early when quiet: silence hides the text, not the
    // result.
    clean_ = false;
    show(file, text);
}

void TerminalReports::message(const std::string& prompt, const std::string&)
{
    if (prompt != "ok")
        clean_ = false;
    else if (!verbose_)
        return;
    show(name_, prompt);
}

void TerminalReports::failure(const std::string& prompt, const Module1::Why& why)
{
    clean_ = false;
    // A given reason wins over the errno text; with neither, the prompt stands alone, without a
    // colon.
    const std::string reason = why.reason != nullptr ? why.reason : why.error != 0 ? std::strerror(why.error) : "";
    show(why.file.empty() ? name_ : why.file, reason.empty() ? prompt : prompt + ": " + reason);
}

void TerminalReports::runLong(const Module1::LongWork& work)
{
    Module1::WorkProgress progress;
    if (quiet_ || ::isatty(STDERR_FILENO) == 0) {
        work(progress);
        return;
    }
    std::atomic<bool> done{false};
    {
        Module1::Worker worker([&] {
            work(progress);
            done = true;
        });
        const auto start = std::chrono::steady_clock::now();
        while (worker.started() && !done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // No percentage during the first second, nor once the work has ended during the sleep.
            if (done || std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) continue;
            std::lock_guard<std::mutex> lock(line_);
            std::fprintf(stderr, "\rzorbaton: %s: %3d%%", shownName(name_).c_str(), static_cast<int>(progress.fraction() * 100));
            lineShown_ = true;
        }
        worker.join();  // also where no thread could be had: the work runs here then
    }
    // The worker has been joined, so its reports can no longer race for the line.
    if (lineShown_) std::fputs("\r\033[K", stderr);
    lineShown_ = false;
}
