#include "app/factorial_operation.h"

#include "core/filetext.h"
#include "core/platform.h"
#include "longnum/factorial.h"
#include "longnum/number_reader.h"

using namespace Module1;

void factorialOperation(const std::string& nText)
{
    const std::optional<std::int32_t> n = roundToInt32(readNumber(nText));
    if (!n || *n > factorialMax) {
        report("n вне диапазона");
        return;
    }
    if (*n > 999) report("будет долго считать-прервать нельзя");
    std::string s;
    runLong([&s, n](Progress& progress) { s = factorialText(*n, &progress); });
    if (s.size() <= 256) {
        report(s, std::to_string(*n) + "!=");
        return;
    }
    // Said only once it is true: the file is complete under its name.
    if (writeAll("factorial.txt", s)) report("результат записан в файл factorial.txt");
}
