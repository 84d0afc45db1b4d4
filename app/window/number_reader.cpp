#include "window/number_reader.h"

#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cfenv>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "shared/far_digits.h"

namespace Module1 {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest leading number of s, in the form from_chars reads.
std::string leadingNumber(const std::string& s)
{
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
    const std::size_t start = number.size();
    while (i < s.size() && isDigit(s[i])) number += s[i++];
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && isDigit(s[i])) number += s[i++];
    }
    const bool hasDigits = number.find_first_of("0123456789", start) != std::string::npos;
    if (!hasDigits) return {};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && isDigit(s[k])) {
            number += 'e';
            number.append(s, i + 1, k - i - 1);
            while (k < s.size() && isDigit(s[k])) number += s[k++];
        }
    }
    return number;
}

// Whether a number in the form leadingNumber gives, too large or too small for a double,
// is the small kind: its first significant digit stands below the units place.
bool belowOne(const std::string& number)
{
    const std::size_t e = number.find('e');
    const std::string mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return true;  // all zeros
    // The place of the first significant digit: 0 for units, -1 for tenths, ...
    std::int64_t place = first < point ? static_cast<std::int64_t>(point - first) - 1 : -static_cast<std::int64_t>(first - point);
    if (e != std::string::npos) {
        // An exponent of more digits than any place counts only by its sign.
        const bool minus = number[e + 1] == '-';
        const std::string_view digits = std::string_view(number).substr(e + 1 + (minus || number[e + 1] == '+'));
        const std::int64_t exponent = farDigits(digits).value_or(0);
        place += minus ? -exponent : exponent;
    }
    return place < 0;
}

}  // namespace

double readNumber(const std::string& text)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    std::string number = leadingNumber(s);
    if (number.empty()) return 0;
    const bool negative = number[0] == '-';
    const char* first = number.data() + ((number[0] == '-' || number[0] == '+') ? 1 : 0);
    double value = 0;
    // Out of range: infinity or zero, whichever the magnitude means.
#if defined(__cpp_lib_to_chars)
    const auto [end, ec] = std::from_chars(first, number.data() + number.size(), value);
    (void)end;
    const bool outOfRange = ec == std::errc::result_out_of_range;
#else
    // A C++ library without from_chars for doubles (Emscripten's, for the page): strtod,
    // whose locale there is always "C"'s.
    errno = 0;
    value = std::strtod(first, nullptr);
    const bool outOfRange = errno == ERANGE;
#endif
    if (outOfRange) value = belowOne(number) ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

std::optional<std::int32_t> roundToInt32(double x)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    if (!(r >= INT32_MIN && r <= INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

}  // namespace Module1
