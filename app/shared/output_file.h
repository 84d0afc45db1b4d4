#pragma once
// The new contents of a file, written in pieces and invisible until they are complete:
// commit() gives them the name at once, replacing what stood under it. Until then the
// old file is untouched, and an output that is never committed leaves nothing behind.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Module1 {

// What an output takes after, and whether it may take the place of a file.
struct OutputRules {
    // The regular file it is made from: the output gets its permission bits (no more than
    // a replaced file had), its times, its group and, made by root, its owner; where the
    // group cannot be kept, no more for the group than for others. None: the usual bits
    // under the umask.
    const struct stat* input = nullptr;
    // false: a name that already stands is left to it, and the output fails with EEXIST.
    bool replace = true;
    // false: the new file's times are its own, where input is a file replaced rather than
    // one the output is made from.
    bool times = true;
};

class OutputFile {
public:
    // Fails (ok() is false) where the name cannot be written: an empty name, a folder,
    // a missing folder, an existing file the user may not write or that is marked
    // immutable, anything else that is not a file, or any file at all where the rules
    // forbid replacing one.
    explicit OutputFile(const std::string& path, const OutputRules& rules = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    // false when the bytes could not all be written; the output is then not committed.
    bool write(const char* data, std::size_t size);
    // Puts the contents on the disk and under the name; false when that failed.
    bool commit();
    // commit() in three steps, for outputs synced and named together (OutputBatch): the
    // contents made final, then on the disk, then under the name, whose folder the caller
    // syncs. Each gives false when it failed, and the output is then dropped.
    bool settle();
    bool sync();
    bool name();
    const std::string& folder() const { return folder_; }
    // Its file's status; and every file's contents of its file system onto the disk.
    bool stat(struct stat& st) const { return fd_ >= 0 && ::fstat(fd_, &st) == 0; }
    void syncFileSystem() const;
    // Whether it has no name yet at all, not even a hidden one: a signal leaves nothing
    // of it, however many such outputs wait.
    bool unnamed() const { return fd_ >= 0 && temp_.empty(); }
    std::uint64_t size() const { return written_; }
    // The errno value of the first failure; 0 while there was none.
    int error() const { return error_; }
    // The new contents' descriptor; -1 where it failed, or once committed.
    int descriptor() const { return fd_; }

private:
    void discard();
    bool publish();  // under the name; its folder not synced
    bool fail();  // keeps errno as the reason and drops the output
    bool underHiddenName(const std::function<bool(const std::string&)>& make);
    int createHidden();
    bool nameUnnamed();
    bool copyOut();

    std::string path_;
    bool replace_;  // a name that stands may be taken
    struct timespec times_[2] {};
    bool copyTimes_ = false;
    int error_ = 0;
    std::string folder_;
    std::string temp_;  // the hidden name, on the named road
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;  // what the disk was told to write already
};

// Puts the names of a folder on the disk: after a name is given, for it to stay.
void syncFolder(const std::string& folder);

}  // namespace Module1
