#include "shared/frame.h"

#include <exception>
#include <new>

#include "shared/platform.h"
#include "zorbaton.h"

namespace Module1 {

namespace {

bool stepOnce(const FileOperation& op, const Ends& ends, const Plot& plot)
{
    const std::unique_ptr<Source> in = ends.open();
    if (!in) return false;
    const std::unique_ptr<Sink> out = ends.create(*in);
    if (!out) return false;
    // A refused or unreadable input leaves nothing: the output is dropped unmade. A step
    // stops at a failed read before it says anything, so that this comes first.
    const bool stepped = op.step(*in, *out, plot);
    if (in->failed()) {
        reportFailure(Message::readFailed, in->why());
        return false;
    }
    if (!stepped) return false;
    if (!out->commit()) {
        reportFailure(Message::writeFailed, {out->name(), out->error()});
        return false;
    }
    report(Message::ok);
    return true;
}

}  // namespace

bool runStep(const FileOperation& op, const Ends& ends, const Plot& plot)
{
    try {
        return stepOnce(op, ends, plot);
    } catch (const std::bad_alloc&) {
        // The output, never committed, is gone with the step.
        report(ZORBATON_NO_MEMORY);
        return false;
    } catch (const std::exception&) {
        // A fault of the program's own, said as the library says its own; the output goes
        // as above. (Only the end of the program, which is no std::exception, passes.)
        report(ZORBATON_INTERNAL);
        return false;
    }
}

bool runFileOperation(const FileOperation& op, const std::string& base, const Plot& plot, Progress* progress)
{
    const Ends files{[&]() -> std::unique_ptr<Source> { return openSource(base + op.inSuffix, false, progress); },
                     [&](const Source& in) -> std::unique_ptr<Sink> {
                         // An extension alone names no file of the user's.
                         if (base.empty()) return std::make_unique<FailedSink>();
                         return std::make_unique<FileSink>(base + op.outSuffix, OutputRules{in.file()});
                     }};
    return runStep(op, files, plot);
}

}  // namespace Module1
