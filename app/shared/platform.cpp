#include "shared/platform.h"

#include <cstdlib>

#include "shared/cleanup.h"

namespace Module1 {
namespace {

// Until something is installed there is nobody to show a message to.
class SilentPlatform final : public Platform {
public:
    void message(const std::string&, const std::string&) override {}
    [[noreturn]] void endProgram() override { std::_Exit(0); }
};

SilentPlatform silent;
Platform* current = &silent;

}  // namespace

Platform& setPlatform(Platform& p)
{
    Platform& old = *current;
    current = &p;
    return old;
}

void report(const std::string& prompt, const std::string& title) { current->message(prompt, title); }

void report(Message m)
{
    if (m == Message::ok)
        current->confirm();
    else
        current->message(textOf(m), {});
}

void report(zorbaton_status s)
{
    if (s == ZORBATON_OK)
        current->confirm();
    else
        current->message(zorbaton_message(s), {});
}

void reportFailure(Message m, const Why& why) { current->failure(textOf(m), why); }

void runLong(const LongWork& work) { current->runLong(work); }

void endProgram()
{
    removePendingNow();  // a half-written output under a name of its own goes too
    current->endProgram();
    std::abort();  // no platform returns from here; should one, the program still ends
}

}  // namespace Module1
