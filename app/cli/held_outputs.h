#pragma once
// The outputs of many files on one command line, synced and named together (OutputBatch):
// each is written as it comes, its "ok" waits until it has its name, and what is said of
// the files comes in their order, whatever is said in between.
#include <memory>
#include <string>
#include <vector>

#include "cli/terminal_reports.h"
#include "shared/output_batch.h"
#include "shared/stream.h"

namespace Module1 {

class HeldOutputs {
public:
    explicit HeldOutputs(TerminalReports& reports);
    ~HeldOutputs();
    HeldOutputs(const HeldOutputs&) = delete;
    HeldOutputs& operator=(const HeldOutputs&) = delete;

    // For a FileSink of an output of the file at hand, to be named path: its commit hands
    // the output to the batch where it has no name yet at all.
    FileSink::Holder holderFor(const std::string& path);
    // Names the outputs held when enough wait (at the end: all of them), and says of each
    // what became of it.
    void nameIfFull();
    void nameAll();
    // Whether any output held failed to be named.
    bool failed() const { return failed_; }

private:
    // Takes an output, to be named path, from its sink's commit.
    void hold(std::unique_ptr<OutputFile> out, const std::string& path);

    TerminalReports& reports_;
    OutputBatch batch_;
    std::vector<std::string> files_;  // as each file was named, in the batch's order
    std::vector<std::string> outputs_;
    bool failed_ = false;
};

}  // namespace Module1
