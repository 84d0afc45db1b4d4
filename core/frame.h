#pragma once
// The frame that every file operation shares: read the input, run the operation's own
// step, write the output, confirm with "ok".
#include <functional>
#include <optional>
#include <string>

#include "core/types.h"

namespace Module1 {

// Draws values (sorted ascending) into the window's plot.
using Plot = std::function<void(const Vals&)>;

// Turns an input file's bytes into the output file's bytes. No output means the step
// refused its input after its own report: nothing is written and no "ok" follows.
// The input is the step's to change or release.
using Step = std::optional<Bytes> (*)(Bytes& input, const Plot& plot);

struct FileOperation {
    const char* inSuffix;
    const char* outSuffix;
    Step step;
};

// Where an operation's bytes come from and where they go; each reports its own failure.
struct Ends {
    std::function<std::optional<std::string>()> read;
    std::function<bool(const std::string&)> write;
};

// Reads, runs the step, writes and says "ok"; true when it got that far.
bool runStep(const FileOperation& op, const Ends& ends, const Plot& plot);

// The window's road: base + the input suffix is read, base + the output suffix written.
bool runFileOperation(const FileOperation& op, const std::string& base, const Plot& plot);

// Hands a sorted copy of vals to the plot.
void plotSorted(const Vals& vals, const Plot& plot);

}  // namespace Module1
