#pragma once
// A platform for tests: keeps every message, and ends the program by throwing, so a
// test can see that it would have ended and what was written before.
#include <string>
#include <utility>
#include <vector>

#include "shared/platform.h"


using Messages = std::vector<std::pair<std::string, std::string>>;  // prompt, title

// The prompts of the messages, in order.
std::vector<std::string> promptsOf(const Messages& messages);

class Recorder final : public Module1::Platform {
public:
    Recorder();
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void message(const std::string& prompt, const std::string& title) override;
    [[noreturn]] void endProgram() override;

    std::vector<std::string> prompts() const { return promptsOf(messages); }
    Messages messages;

private:
    Module1::Platform& previous_;
};
