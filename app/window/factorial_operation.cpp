#include "window/factorial_operation.h"

#include "shared/filetext.h"
#include "shared/gmp_memory.h"
#include "shared/platform.h"
#include "shared/factorial_digits.h"
#include "window/number_reader.h"
#include "zorbaton.h"

using namespace Module1;

namespace {

void factorialOf(const std::string& nText)
{
    const std::optional<std::int32_t> n = roundToInt32(readNumber(nText));
    if (!n || !factorialInRange(*n)) {
        report(ZORBATON_OUT_OF_RANGE);
        return;
    }
    if (*n >= factorialWarnsFrom) report(Message::takesLong);
    std::optional<std::string> digits;
    runLong([&digits, n](Progress& progress) { digits = factorialDigits(*n, progress); });
    if (!digits) {
        report(ZORBATON_NO_MEMORY);
        return;
    }
    const std::string& s = *digits;
    if (s.size() <= factorialMostShown) {
        report(s, std::to_string(*n) + "!=");
        return;
    }
    // Said only once it is true: the file is complete under its name.
    if (writeAll(factorialFile, s)) report(Message::writtenToFile);
}

}  // namespace

void factorialOperation(const std::string& nText)
{
    factorialOf(nText);
    giveBackMemory();  // the window stays open: a second factorial then costs no more
}
