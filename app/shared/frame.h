#pragma once
// The frame that every file operation shares: open the input, run the operation's own
// step from it into the output, make the output final, confirm with "ok".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/values.h"
#include "shared/stream.h"
#include "base/progress.h"

namespace Module1 {

// Draws the values, sorted ascending, into the window's plot. An empty one draws nothing,
// and then a step reads no further than it must to know its answer.
using Plot = std::function<void(const Counts&)>;

// Turns the input's bytes into the output's, in one pass over each. false means the
// step refused its input after its own report (or met a read error, which the source
// reported): nothing is written and no "ok" follows.
using Step = bool (*)(Source& in, Sink& out, const Plot& plot);

struct FileOperation {
    const char* inSuffix;
    const char* outSuffix;
    Step step;
};

// Where an operation's bytes come from and where they go, made from what was opened.
// Either reports its own failure and gives none then.
struct Ends {
    std::function<std::unique_ptr<Source>()> open;
    std::function<std::unique_ptr<Sink>(const Source& in)> create;
};

// Opens, runs the step, makes the output final and says "ok"; true when it got that
// far. A failed write says "ошибка записи файла", after the step's own plot and reports.
bool runStep(const FileOperation& op, const Ends& ends, const Plot& plot);

// The window's road: base + the input suffix is read, base + the output suffix written.
// The bytes read move progress, when one is given.
bool runFileOperation(const FileOperation& op, const std::string& base, const Plot& plot, Progress* progress = nullptr);

}  // namespace Module1
