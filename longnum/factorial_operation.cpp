/*
 * Checks the number read from the text before factorialText computes anything, then lets the count
 * of digits choose between box and file.
 */
#include "longnum/factorial_operation.h"

#include "core/filetext.h"
#include "core/platform.h"
#include "longnum/factorial.h"
#include "longnum/number_reader.h"

namespace Module1 {

void factorialOperation(const std::string& text4)
{
    const std::optional<std::int32_t> n = roundToInt32(readNumber(text4));
    if (!n || *n > factorialMax) {
        report("n вне диапазона");
        return;
    }
    if (*n > 999) report("будет долго считать-прервать нельзя");
    const std::string s = factorialText(*n);
    // 146! has 255 digits and still fits the box; 147! has 257 and goes to the file.
    if (s.size() <= 256) {
        report(s, std::to_string(*n) + "!=");
        return;
    }
    report("результат записан в файл factorial.txt");
    writeAll("factorial.txt", s);
}

}  // namespace Module1
