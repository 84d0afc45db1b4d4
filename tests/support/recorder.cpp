/*
 * Puts itself in as the platform while it lives. Since each Recorder restores the one it replaced,
 * nested ones must go in reverse order.
 */
#include "support/recorder.h"

Recorder::Recorder() : previous_(Module1::setPlatform(*this)) {}

Recorder::~Recorder() { Module1::setPlatform(previous_); }

void Recorder::message(const std::string& prompt, const std::string& title) { messages.emplace_back(prompt, title); }

void Recorder::endProgram() { throw Module1::ProgramEnded{}; }

std::vector<std::string> promptsOf(const Messages& messages)
{
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.first);
    return out;
}
