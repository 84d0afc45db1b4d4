/*
 * Reads decimal digits into a number that stops growing at farBeyond.
 */
#include "shared/far_digits.h"

#include <algorithm>

namespace Module1 {

std::optional<std::int64_t> farDigits(std::string_view digits)
{
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        // Checked past the cap too, so a late letter still refuses the whole string.
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), farBeyond);  // no step can overflow
    }
    return value;
}

}  // namespace Module1
