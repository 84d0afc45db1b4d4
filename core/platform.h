#pragma once
// The seam between Module1 and whatever shows its messages: the window installs a
// modal message box, a test installs a recorder.
#include <string>

namespace Module1 {

class Platform {
public:
    virtual ~Platform() = default;
    // Shows a modal message with one OK button; returns when it is closed.
    // An empty title means the box has no title of its own.
    virtual void message(const std::string& prompt, const std::string& title) = 0;
    // Ends the program at once, with no further message.
    [[noreturn]] virtual void endProgram() = 0;
};

// Installs p for every later report; returns the one it replaces.
Platform& setPlatform(Platform& p);
void report(const std::string& prompt, const std::string& title = {});
[[noreturn]] void endProgram();

}  // namespace Module1
