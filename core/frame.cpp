#include "core/frame.h"

#include "core/arrays.h"
#include "core/filetext.h"
#include "core/platform.h"

namespace Module1 {

void runFileOperation(const FileOperation& op, const std::string& base, const Plot& plot)
{
    Bytes input;
    {
        const std::optional<std::string> text = readAll(base + op.inSuffix);
        if (!text) return;
        textToBytes(*text, input);
    }  // the text is dropped here: large inputs are held once, not twice
    const std::optional<Bytes> output = op.step(input, plot);
    if (!output) return;
    if (base.empty()) {
        report("ошибка записи файла");  // an extension alone names no file of the user's
        return;
    }
    if (!writeAll(base + op.outSuffix, bytesToText(*output))) return;
    report("ok");
}

void plotSorted(const Vals& vals, const Plot& plot)
{
    Vals sorted = vals;
    sortVals(sorted);
    plot(sorted);
}

}  // namespace Module1
