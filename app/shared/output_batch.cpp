#include "shared/output_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>

namespace Module1 {

namespace {

// Each waiting output holds a descriptor: well below any limit on them.
constexpr std::size_t mostWaiting = 64;
constexpr std::uint64_t mostBytes = std::uint64_t{16} << 20;

}  // namespace

void OutputBatch::add(std::unique_ptr<OutputFile> out)
{
    bytes_ += out->size();
    waiting_.push_back(std::move(out));
}

bool OutputBatch::full() const { return waiting_.size() >= mostWaiting || bytes_ >= mostBytes; }

std::vector<int> OutputBatch::name()
{
    std::vector<std::unique_ptr<OutputFile>> outs = std::exchange(waiting_, {});
    bytes_ = 0;
    // One sync of each file system puts them all on the disk at once; each output's own
    // sync then finds nothing left to wait for, and tells of a failure to write its own.
    std::vector<dev_t> systems;
    for (const auto& out : outs) {
        struct stat st {};
        if (out->stat(st) && std::find(systems.begin(), systems.end(), st.st_dev) == systems.end()) {
            systems.push_back(st.st_dev);
            out->syncFileSystem();
        }
    }
    for (const auto& out : outs) out->sync();
    std::vector<int> errors;
    std::vector<std::string> folders;
    for (const auto& out : outs) {
        if (out->name() && std::find(folders.begin(), folders.end(), out->folder()) == folders.end())
            folders.push_back(out->folder());
        errors.push_back(out->error());
    }
    for (const std::string& folder : folders) syncFolder(folder);
    return errors;
}

}  // namespace Module1
