/*
 * Runs one file operation from reading to the closing message. runStep does not know where the
 * bytes come from: runFileOperation hands it two closures over named files, and a stage that fails
 * ends the run before the next begins.
 */
#include "core/frame.h"

#include "core/arrays.h"
#include "core/filetext.h"
#include "core/platform.h"

namespace Module1 {

bool runStep(const FileOperation& op, const Ends& ends, const Plot& plot)
{
    Bytes input;
    {
        const std::optional<std::string> text = ends.read();
        if (!text) return false;
        // Empty text leaves input empty as constructed, and the step still runs on it.
        textToBytes(*text, input);
    }  // the text is dropped here: large inputs are held once, not twice
    const std::optional<Bytes> output = op.step(input, plot);
    if (!output || !ends.write(bytesToText(*output))) return false;
    report("ok");
    return true;
}

bool runFileOperation(const FileOperation& op, const std::string& base, const Plot& plot)
{
    // The closures refer to base and op, so they must not outlive this call; runStep uses them
    // only while it runs.
    const Ends files{[&] { return readAll(base + op.inSuffix); },
                     [&](const std::string& text) {
                         if (base.empty()) {
                             report("ошибка записи файла");  // an extension alone names no file of the user's
                             return false;
                         }
                         return writeAll(base + op.outSuffix, text);
                     }};
    return runStep(op, files, plot);
}

void plotSorted(const Vals& vals, const Plot& plot)
{
    Vals sorted = vals;
    sortVals(sorted);
    plot(sorted);
}

}  // namespace Module1
