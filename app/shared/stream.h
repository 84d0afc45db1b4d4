#pragma once
// The bytes of a file operation on their way: read from a source in chunks and written to
// a sink, so that a file of any size passes through in constant memory.
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "shared/output_file.h"
#include "shared/platform.h"
#include "base/progress.h"
#include "base/values.h"

namespace Module1 {

class Cores;

class Source {
public:
    virtual ~Source() = default;
    // Up to max bytes into buffer; 0 at the end. A failure is kept, as a sink keeps its
    // own: the stream ends, failed() is true from then on, and the frame says why.
    std::size_t read(std::uint8_t* buffer, std::size_t max);
    bool failed() const { return failed_; }
    // Why it failed: the system's reason, or one in words.
    const Why& why() const { return why_; }
    // Bytes read so far move this, when one is given.
    void track(Progress* progress) { progress_ = progress; }
    std::uint64_t bytesRead() const { return read_; }
    // The regular file read, as it was on opening; none for a stream or memory.
    virtual const struct stat* file() const { return nullptr; }

protected:
    // The next bytes, 0 at the end, -1 on failure with errno set.
    virtual std::int64_t readSome(std::uint8_t* buffer, std::size_t max) = 0;
    // At the end: whether what was read is all the source held, and held still.
    virtual bool whole() const { return true; }

private:
    bool failed_ = false;
    Why why_;
    bool ended_ = false;
    std::uint64_t read_ = 0;
    Progress* progress_ = nullptr;
};

class Sink {
public:
    virtual ~Sink() = default;
    // A failure is kept, as a source keeps its own: later writes do nothing, and the
    // frame says why at the end.
    void write(const std::uint8_t* data, std::size_t size)
    {
        if (!failed_ && !writeSome(data, size)) fail(errno);
    }
    bool failed() const { return failed_; }
    // Makes what was written final; false when that failed.
    virtual bool commit() { return !failed_; }
    // Why it failed, as an errno value (0: not known), and the name written: empty for
    // standard output and memory.
    int error() const { return error_; }
    virtual std::string name() const { return {}; }
    // Whether a write takes the system's time, a copy into a file or a pipe, so that
    // writing beside the work pays; not for memory, nor for a device such as /dev/null.
    virtual bool slowWrites() const { return false; }
    // The descriptor the bytes go into as they are written (a new file's, unnamed or
    // hidden, until commit); -1 for memory and for none.
    virtual int descriptor() const { return -1; }

protected:
    virtual bool writeSome(const std::uint8_t* data, std::size_t size) = 0;
    void fail(int error)
    {
        failed_ = true;
        if (error_ == 0) error_ = error;
    }

private:
    bool failed_ = false;
    int error_ = 0;
};

// A file or a stream opened for reading.
class FdSource final : public Source {
public:
    FdSource(int fd, bool owned);
    ~FdSource() override;
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;
    // The size the file had on opening; 0 for a stream.
    std::uint64_t size() const { return regular_ ? static_cast<std::uint64_t>(stat_.st_size) - start_ : 0; }
    const struct stat* file() const override { return regular_ ? &stat_ : nullptr; }

protected:
    std::int64_t readSome(std::uint8_t* buffer, std::size_t max) override;
    // A regular file is whole when its size at the end is the size it had on opening, and
    // every byte of it was read: not cut, grown or rewritten in the middle of the reading.
    bool whole() const override;

private:
    int fd_;
    bool owned_;
    struct stat stat_ {};
    bool regular_ = false;
    std::uint64_t start_ = 0;  // where the reading started
    std::unique_ptr<Cores> readers_;  // the readers of large reads
};

// The new contents of a file, under its name only on commit (see OutputFile). Given a
// holder, commit hands an output that has no name at all yet to it, settled, for it to be
// synced and named with others (OutputBatch); one with a hidden name, which a signal must
// find, is named at once.
class FileSink final : public Sink {
public:
    using Holder = std::function<void(std::unique_ptr<OutputFile>)>;
    explicit FileSink(const std::string& path, const OutputRules& rules = {}, Holder holder = {});
    bool commit() override;
    std::string name() const override { return path_; }
    bool slowWrites() const override { return true; }
    int descriptor() const override { return file_ != nullptr ? file_->descriptor() : -1; }

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override;

private:
    std::string path_;
    std::unique_ptr<OutputFile> file_;
    Holder holder_;
};

// Standard output, or any descriptor open for writing: owned, it is closed at the end,
// and its name is the one it was opened by.
class FdSink final : public Sink {
public:
    explicit FdSink(int fd, bool owned = false, std::string name = {}) : fd_(fd), owned_(owned), name_(std::move(name)) {}
    ~FdSink() override;
    FdSink(const FdSink&) = delete;
    FdSink& operator=(const FdSink&) = delete;
    bool commit() override;
    std::string name() const override { return name_; }
    bool slowWrites() const override;
    int descriptor() const override { return fd_; }

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override;

private:
    int fd_;
    bool owned_;
    std::string name_;
};

// Takes everything and keeps nothing but the count, which outlives it: a restore that only
// tests or measures.
class CountingSink final : public Sink {
public:
    explicit CountingSink(std::uint64_t& bytes) : bytes_(bytes) { bytes_ = 0; }

protected:
    bool writeSome(const std::uint8_t*, std::size_t size) override
    {
        bytes_ += size;
        return true;
    }

private:
    std::uint64_t& bytes_;
};

// Where nothing can be written: every write fails.
class FailedSink final : public Sink {
public:
    explicit FailedSink(int error = ENOENT, std::string name = {}) : name_(std::move(name)) { fail(error); }
    std::string name() const override { return name_; }

protected:
    bool writeSome(const std::uint8_t*, std::size_t) override { return false; }

private:
    std::string name_;
};

// Opens a file for the window: a missing name or a folder shows "нет файла"; a name that
// is no file (a pipe, a device, which may never end) or cannot be opened "ошибка чтения
// файла", with the reason for a front end that shows one. With streams allowed, as on the command line, "-" is standard input and pipes
// and devices are read as they come. With progress given, its total is the file's size and
// every byte read moves it.
std::unique_ptr<FdSource> openSource(const std::string& path, bool streams, Progress* progress = nullptr);

// What a step reads, and its writers gather, at a time: large enough that the calls
// into the system cost next to nothing, and that the library takes each as a batch for
// every core as it is, without gathering it first.
inline constexpr std::size_t chunkSize = std::size_t{4} << 20;

// Where a read lands: the kernel copies from the page cache four times as fast into
// memory aligned to 32 bytes as into memory 16 bytes off, where malloc puts a large
// block. Pages, so that every slice of a shared read starts aligned too.
inline constexpr std::size_t readAlignment = 4096;
struct AlignedFree {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{readAlignment}); }
};
using ReadBuffer = std::unique_ptr<std::uint8_t[], AlignedFree>;
inline ReadBuffer readBuffer(std::size_t size)
{
    return ReadBuffer(static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{readAlignment})));
}


}  // namespace Module1
