#pragma once
// A platform for tests: keeps every message, and ends the program by throwing, so a
// test can see that it would have ended and what was written before.
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

struct ProgramEnded {};

class Recorder final : public Module1::Platform {
public:
    Recorder();
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void message(const std::string& prompt, const std::string& title) override;
    [[noreturn]] void endProgram() override;

    // The prompts, in order.
    std::vector<std::string> prompts() const;
    std::vector<std::pair<std::string, std::string>> messages;  // prompt, title

private:
    Module1::Platform& previous_;
};
