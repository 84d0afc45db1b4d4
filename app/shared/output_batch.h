#pragma once
// Outputs whose contents are written and wait to be synced and named together: many small
// files cost a few waits for the disk, where each named on its own costs two. Every
// output's contents are on the disk before any of them takes its name, as commit() has it
// for one, and each folder's names are on the disk before anyone is told of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/output_file.h"

namespace Module1 {

class OutputBatch {
public:
    // Takes an output whose contents are all written and settled (OutputFile::settle).
    void add(std::unique_ptr<OutputFile> out);
    bool empty() const { return waiting_.empty(); }
    // Whether enough waits that it is time to name them: past a few dozen outputs, or past
    // a size whose syncing alone takes longer than a wait for the disk.
    bool full() const;
    // Syncs every output, names each in the order they came, then syncs each of their
    // folders once; gives, in the same order, 0 for each output named and the errno value
    // of each that failed (and was dropped). The batch is empty after.
    std::vector<int> name();

private:
    std::vector<std::unique_ptr<OutputFile>> waiting_;
    std::uint64_t bytes_ = 0;
};

}  // namespace Module1
