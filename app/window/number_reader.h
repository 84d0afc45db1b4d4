#pragma once
// Reading a number from text the lenient way: blanks, tabs and line feeds are ignored
// wherever they stand, then the longest leading number is taken (sign, digits, a point
// with more digits, an exponent); a text that does not begin with one gives 0.
#include <cstdint>
#include <optional>
#include <string>

namespace Module1 {

double readNumber(const std::string& text);

// The nearest 32-bit integer, a half to the even one; none outside the 32-bit range.
std::optional<std::int32_t> roundToInt32(double x);

}  // namespace Module1
