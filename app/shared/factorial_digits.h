#pragma once
// n! through the library, for both front ends.
#include <cstdint>
#include <optional>
#include <string>

#include "base/progress.h"
#include "zorbaton.h"

namespace Module1 {

// The n whose factorial the front ends compute: up to the library's bound, and down to
// the least 32-bit number (every n below 1 gives "1"), as the library takes them.
constexpr bool factorialInRange(long long n) { return n >= INT32_MIN && n <= ZORBATON_FACTORIAL_MAX; }

// The decimal digits of n!, "1" for every n below 1; n is at most 8388608. The work
// moves progress as it goes. None when memory (or anything else) ran out.
std::optional<std::string> factorialDigits(std::int32_t n, Progress& progress);

}  // namespace Module1
