#pragma once
// Where the command line's reports go: standard error, as "zorbaton: FILE: text", with the
// system's reason after a failed read or write, and a progress line on a terminal.
#include <functional>
#include <mutex>
#include <string>

#include "shared/platform.h"


class TerminalReports final : public Module1::Platform {
public:
    // quiet: nothing at all; verbose: "ok" too.
    TerminalReports(bool quiet, bool verbose) : quiet_(quiet), verbose_(verbose) {}

    // The file that the next reports are about, as it was named.
    void startFile(const std::string& name);
    const std::string& fileAtHand() const { return name_; }
    // Whether the file at hand ended in "ok" with no other message.
    bool clean() const { return clean_; }
    // A message of the command line's own, about the file named: the file fails.
    void say(const std::string& file, const std::string& text);

    void message(const std::string& prompt, const std::string& title) override;
    // "ok" only when verbose.
    void confirm() override;
    void failure(const std::string& prompt, const Module1::Why& why) override;
    [[noreturn]] void endProgram() override { throw Module1::ProgramEnded{}; }
    // The next confirm() of the file at hand says nothing: its output waits for its name
    // (HeldOutputs), and its "ok" comes later, by lateOk.
    void holdConfirm() { confirmHeld_ = true; }
    // Run before any message is shown, so that what waits to be said comes first.
    void beforeMessage(std::function<void()> first) { beforeMessage_ = std::move(first); }
    // What is said of a file that is no longer the one at hand: "ok" (when verbose), or
    // the failure to write its output.
    void lateOk(const std::string& file);
    void lateFailure(const std::string& output, int error);
    // On a terminal, work that takes longer than a second shows how far it has come, on
    // one line kept up to date and cleared at the end.
    void runLong(const Module1::LongWork& work) override;

private:
    void show(const std::string& file, const std::string& text);
    // The failure with the system's reason after it, about why.file or the file at hand.
    void showFailure(const std::string& prompt, const Module1::Why& why);

    bool quiet_;
    bool verbose_;
    std::string name_;
    bool clean_ = true;
    bool confirmHeld_ = false;
    std::function<void()> beforeMessage_;
    bool inBeforeMessage_ = false;
    std::mutex line_;         // the progress line and the messages, one at a time
    bool lineShown_ = false;  // the progress line stands on the terminal
    bool settled_ = false;    // a message has come for the file at hand: its line is over
};
