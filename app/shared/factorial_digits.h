#pragma once
// n! through the library, for both front ends.
#include <cstdint>
#include <optional>
#include <string>

#include "progress.h"

namespace Module1 {

// The decimal digits of n!, "1" for every n below 1; n is at most 8388608. The work
// moves progress as it goes. None when memory (or anything else) ran out.
std::optional<std::string> factorialDigits(std::int32_t n, Progress& progress);

}  // namespace Module1
