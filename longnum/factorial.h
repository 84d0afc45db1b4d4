#pragma once
#include <cstdint>
#include <string>

namespace Module1 {

// The decimal digits of n!, most significant first; "1" for every n below 1.
// n is at most factorialMax, the bound of the factorial button's data model.
std::string factorialText(std::int32_t n);

inline constexpr std::int32_t factorialMax = 8388608;

}  // namespace Module1
