#pragma once
// The seam between Module1 and whatever shows its messages: the window installs a
// modal message box, a test installs a recorder.
#include <functional>
#include <string>

#include "base/progress.h"
#include "shared/messages.h"
#include "zorbaton.h"

namespace Module1 {

// What a report of a failed read or write leaves out, for a front end that shows it: the
// system's reason, and the file it concerns when that is not the one at hand (an output).
struct Why {
    std::string file;              // empty: the file at hand
    int error = 0;                 // an errno value; 0: none known
    const char* reason = nullptr;  // or the reason in words, where no errno says it
};

// What endProgram throws where the process must go on (the command line, a test): the
// report that ends the window ends only the work at hand.
struct ProgramEnded {};

// A piece of work that may run long; it adds to the progress it is given as it goes.
using LongWork = std::function<void(Progress&)>;

class Platform {
public:
    virtual ~Platform() = default;
    // Shows a modal message with one OK button; returns when it is closed.
    // An empty title means the box has no title of its own.
    virtual void message(const std::string& prompt, const std::string& title) = 0;
    // A file operation came through: the window says "ok" like any message.
    virtual void confirm() { message(textOf(Message::ok), {}); }
    // A failure to read or write: the window shows its message alone.
    virtual void failure(const std::string& prompt, const Why&) { message(prompt, {}); }
    // Ends the program at once, with no further message.
    [[noreturn]] virtual void endProgram() = 0;
    // Runs work to its end and returns then. The window shows its progress meanwhile
    // and keeps painting; here it simply runs.
    virtual void runLong(const LongWork& work)
    {
        Progress progress;
        work(progress);
    }
};

// Installs p for every later report; returns the one it replaces.
Platform& setPlatform(Platform& p);
// A text of its own, such as the factorial's digits under the title "n!=".
void report(const std::string& prompt, const std::string& title = {});
void report(Message m);
// A library's status: "ok" confirms, any other shows its text.
void report(zorbaton_status s);
void reportFailure(Message m, const Why& why);
[[noreturn]] void endProgram();
// Work that cannot be interrupted and may take long: see Platform::runLong.
void runLong(const LongWork& work);

}  // namespace Module1
