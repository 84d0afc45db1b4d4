/*
 * Runs the library's factorial and gathers its digits in a string, through two callbacks that each
 * get their object back as the user pointer.
 */
#include "shared/factorial_digits.h"

#include "shared/work_threads.h"
#include "zorbaton.h"

namespace Module1 {

std::optional<std::string> factorialDigits(std::int32_t n, Progress& progress)
{
    std::string digits;
    const auto append = [](void* user, const void* data, std::size_t size) {
        static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
        return 0;
    };
    const auto moved = [](void* user, double done) {
        static_cast<Progress*>(user)->set(done);
        return 0;
    };
    // Digits may already have been appended when the status is not OK; they are dropped with the
    // string.
    if (zorbaton_factorial(n, workThreads(), append, &digits, moved, &progress) != ZORBATON_OK) return std::nullopt;
    return digits;
}

}  // namespace Module1
