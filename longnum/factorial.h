#pragma once
#include <cstdint>
#include <string>

#include "base/progress.h"
#include "base/worker.h"  // machineParts

namespace Module1 {

inline constexpr std::int32_t factorialMax = 8388608;

// The decimal digits of n!, most significant first; "1" for every n below 1.
// The work is split over 'parts' threads; 0 takes every core of the machine for a large
// n and one thread for a small one. Progress, when given, moves as the product grows
// and as digits are written.
std::string factorialText(std::int32_t n, Progress* progress = nullptr, unsigned parts = 0);

}  // namespace Module1
