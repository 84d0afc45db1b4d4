/*
 * Turns the typed text into n, computes n! as text, and shows up to 256 characters in a message; a
 * longer result goes to factorial.txt.
 */
#include "app/factorial_operation.h"

#include "app/filetext.h"
#include "app/platform.h"
#include "app/factorial_digits.h"
#include "app/number_reader.h"
#include "zorbaton.h"

using namespace Module1;

void factorialOperation(const std::string& nText)
{
    const std::optional<std::int32_t> n = roundToInt32(readNumber(nText));
    if (!n || *n > ZORBATON_FACTORIAL_MAX) {
        report("n вне диапазона");
        return;
    }
    if (*n > 999) report("будет долго считать-прервать нельзя");
    std::string s;
    // The lambda fills s by reference, so the work must have ended before s is read below.
    runLong([&s, n](WorkProgress& progress) { s = factorialDigits(*n, progress); });
    if (s.size() <= 256) {
        report(s, std::to_string(*n) + "!=");
        return;
    }
    // Said only once it is true: the file is complete under its name.
    if (writeAll("factorial.txt", s)) report("результат записан в файл factorial.txt");
}
