#pragma once
// The bytes of a file operation on their way: read from a source in chunks and written to
// a sink, so that a file of any size passes through in constant memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/output_file.h"
#include "app/work_progress.h"
#include "app/bytes.h"

namespace Module1 {

class Source {
public:
    virtual ~Source() = default;
    // Up to max bytes into buffer; 0 at the end. A failed read shows "ошибка чтения
    // файла" and ends the stream, with failed() true from then on.
    std::size_t read(std::uint8_t* buffer, std::size_t max);
    bool failed() const { return failed_; }
    // Bytes read so far move this, when one is given.
    void track(WorkProgress* progress) { progress_ = progress; }

protected:
    // The next bytes, 0 at the end, -1 on failure.
    virtual std::int64_t readSome(std::uint8_t* buffer, std::size_t max) = 0;

private:
    bool failed_ = false;
    bool ended_ = false;
    WorkProgress* progress_ = nullptr;
};

class Sink {
public:
    virtual ~Sink() = default;
    // A failure is kept: later writes do nothing, and the frame says so at the end.
    void write(const std::uint8_t* data, std::size_t size)
    {
        if (!failed_ && !writeSome(data, size)) failed_ = true;
    }
    bool failed() const { return failed_; }
    // Makes what was written final; false when that failed.
    virtual bool commit() { return !failed_; }

protected:
    virtual bool writeSome(const std::uint8_t* data, std::size_t size) = 0;
    void fail() { failed_ = true; }

private:
    bool failed_ = false;
};

// A file or a stream opened for reading.
class FdSource final : public Source {
public:
    explicit FdSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FdSource() override;
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;
    // The size the file had on opening; 0 for a stream.
    std::uint64_t size() const;

protected:
    std::int64_t readSome(std::uint8_t* buffer, std::size_t max) override;

private:
    int fd_;
    bool owned_;
};

// Bytes in memory, given out in chunks of at most 'chunk' bytes (the tests choose the
// chunks' edges with it).
class MemorySource final : public Source {
public:
    explicit MemorySource(const Bytes& bytes, std::size_t chunk = SIZE_MAX) : bytes_(bytes), chunk_(chunk) {}

protected:
    std::int64_t readSome(std::uint8_t* buffer, std::size_t max) override;

private:
    const Bytes& bytes_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

class MemorySink final : public Sink {
public:
    Bytes bytes;

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

// The new contents of a file, under its name only on commit (see OutputFile).
class FileSink final : public Sink {
public:
    explicit FileSink(const std::string& path);
    bool commit() override;

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override;

private:
    OutputFile file_;
};

// Standard output, or any descriptor open for writing.
class FdSink final : public Sink {
public:
    explicit FdSink(int fd) : fd_(fd) {}

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override;

private:
    int fd_;
};

// Where nothing can be written: every write fails.
class FailedSink final : public Sink {
public:
    FailedSink() { fail(); }

protected:
    bool writeSome(const std::uint8_t*, std::size_t) override { return false; }
};

// Opens a file for the window: a missing name or a folder shows "нет файла"; a name that
// is no file (a pipe, a device, which may never end) or cannot be opened "ошибка чтения
// файла". With streams allowed, as on the command line, "-" is standard input and pipes
// and devices are read as they come. With progress given, its total is the file's size and
// every byte read moves it.
std::unique_ptr<FdSource> openSource(const std::string& path, bool streams, WorkProgress* progress = nullptr);

// What a step reads, and its writers gather, at a time: large enough that the calls
// into the system cost next to nothing.
inline constexpr std::size_t chunkSize = std::size_t{1} << 18;

// Hands the source's bytes to use, a chunk at a time, to its end; gives how many there
// were. After a failed read the source says so (failed()).
std::uint64_t forEachChunk(Source& in, const std::function<void(const std::uint8_t* data, std::size_t size)>& use);

}  // namespace Module1
