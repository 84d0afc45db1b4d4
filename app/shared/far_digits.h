#pragma once
// Whole numbers typed by a person, of any number of digits: the factorial's n, -T's count
// and a number's exponent are read without overflow, however long.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Module1 {

// From this on every value is as far beyond any range of the program as the next.
constexpr std::int64_t farBeyond = std::int64_t{1} << 40;

// The value of the decimal digits, at most farBeyond; none where one of them is no digit
// or there is none.
std::optional<std::int64_t> farDigits(std::string_view digits);

}  // namespace Module1
