#include "shared/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shared/cleanup.h"
#include "shared/descriptor_name.h"
#include "shared/platform.h"
#include "shared/work_threads.h"
#include "shared/write_fully.h"
#include "base/cores.h"

namespace Module1 {

std::size_t Source::read(std::uint8_t* buffer, std::size_t max)
{
    if (ended_) return 0;
    const std::int64_t n = readSome(buffer, max);
    if (n > 0) {
        read_ += static_cast<std::uint64_t>(n);
        if (progress_ != nullptr) progress_->add(n);
        return static_cast<std::size_t>(n);
    }
    ended_ = true;
    if (n < 0) {
        failed_ = true;
        why_ = {{}, errno};
    } else if (!whole()) {
        failed_ = true;
        why_ = {{}, 0, "the file changed while it was read"};
    }
    return 0;
}

FdSource::FdSource(int fd, bool owned) : fd_(fd), owned_(owned)
{
    regular_ = ::fstat(fd_, &stat_) == 0 && S_ISREG(stat_.st_mode);
    // Standard input may come with part of its file read already.
    const off_t at = regular_ ? ::lseek(fd_, 0, SEEK_CUR) : 0;
    start_ = at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

bool FdSource::whole() const
{
    if (!regular_) return true;
    struct stat now {};
    const auto size = static_cast<std::uint64_t>(stat_.st_size);
    return ::fstat(fd_, &now) == 0 && now.st_size == stat_.st_size && start_ + bytesRead() == size;
}

FdSource::~FdSource()
{
    if (owned_) ::close(fd_);
}

namespace {

std::int64_t readOnce(int fd, std::uint8_t* buffer, std::size_t max)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, max);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// All of max at offset, but at the end of the file; -1 with errno on failure.
std::int64_t readAt(int fd, std::uint8_t* buffer, std::size_t max, off_t offset)
{
    std::size_t got = 0;
    while (got < max) {
        const ssize_t n = ::pread(fd, buffer + got, max - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(got);
}

// Large reads of a file are shared out: copying from the page cache is the slow part of
// reading, and a few cores copy side by side, each a slice of 512 KiB at least, so that a
// small file is read as it always is.
constexpr std::size_t sharedSlice = std::size_t{512} << 10;
constexpr unsigned readers = 8;  // more copy no faster

}  // namespace

std::int64_t FdSource::readSome(std::uint8_t* buffer, std::size_t max)
{
    const std::uint64_t at = start_ + bytesRead();  // where this read starts in the file
    const auto size = static_cast<std::uint64_t>(stat_.st_size);
    const std::size_t left = at < size ? static_cast<std::size_t>(std::min<std::uint64_t>(max, size - at)) : 0;
    if (!regular_ || left < 2 * sharedSlice) return readOnce(fd_, buffer, max);
    if (!readers_) {
        readers_ = std::make_unique<Cores>();
        readers_->set(std::min(readers, workThreadCount()));
    }
    const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(left / sharedSlice, readers_->parts()));
    if (parts <= 1) return readOnce(fd_, buffer, max);
    // Slices of whole pages, so that each lands as aligned as the buffer.
    const std::size_t each = ((max + parts - 1) / parts + readAlignment - 1) / readAlignment * readAlignment;
    std::int64_t got[readers] = {};
    int errors[readers] = {};
    readers_->run(parts, [&](unsigned k) {
        const std::size_t from = std::min(max, k * each), to = std::min(max, from + each);
        got[k] = readAt(fd_, buffer + from, to - from, static_cast<off_t>(at + from));
        errors[k] = got[k] < 0 ? errno : 0;
    });
    // The bytes up to the first slice that came short: the end of the file.
    std::size_t total = 0;
    for (unsigned k = 0; k < parts; ++k) {
        if (got[k] < 0) {
            errno = errors[k];
            return -1;
        }
        total += static_cast<std::size_t>(got[k]);
        if (static_cast<std::size_t>(got[k]) < std::min(max, (k + 1) * each) - std::min(max, k * each)) break;
    }
    // The descriptor's own offset moves as a read would have moved it: standard input may
    // be shared with the programs after this one.
    ::lseek(fd_, static_cast<off_t>(at + total), SEEK_SET);
    return static_cast<std::int64_t>(total);
}

FileSink::FileSink(const std::string& path, const OutputRules& rules, Holder holder)
    : path_(path), file_(std::make_unique<OutputFile>(path, rules)), holder_(std::move(holder))
{
    if (!file_->ok()) fail(file_->error());
}

bool FileSink::writeSome(const std::uint8_t* data, std::size_t size)
{
    if (file_->write(reinterpret_cast<const char*>(data), size)) return true;
    errno = file_->error();
    return false;
}

bool FileSink::commit()
{
    if (failed()) return false;
    if (holder_ && file_->unnamed() && file_->settle()) {
        holder_(std::move(file_));
        return true;
    }
    if (file_->commit()) return true;
    fail(file_->error());
    return false;
}

FdSink::~FdSink()
{
    if (owned_) ::close(fd_);
}

bool FdSink::writeSome(const std::uint8_t* data, std::size_t size) { return writeFully(fd_, data, size); }

bool FdSink::slowWrites() const
{
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool FdSink::commit()
{
    if (failed()) return false;
    // A device or a pipe written under its own name: the last bytes may fail only at close.
    if (owned_) {
        const int fd = fd_;
        owned_ = false;
        if (::close(fd) != 0) {
            fail(errno);
            return false;
        }
    }
    return true;
}

std::unique_ptr<FdSource> openSource(const std::string& path, bool streams, Progress* progress)
{
    std::unique_ptr<FdSource> in;
    struct stat st {};
    const std::optional<int> descriptor = descriptorNamed(path);
    if (streams && closedAtStart(path == "-" ? STDIN_FILENO : descriptor.value_or(-1))) {
        reportFailure(Message::readFailed, {{}, EBADF});  // it reads the /dev/null put there
        return nullptr;
    }
    if (streams && path == "-") {
        in = std::make_unique<FdSource>(STDIN_FILENO, false);
    } else if (descriptor) {
        // Read from the very descriptor, as a stream, whatever it points at: a pipe, a
        // socket, a file. The window takes no streams.
        const int fd = streams ? ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 3) : -1;
        if (fd < 0) {
            reportFailure(Message::readFailed, {{}, streams ? errno : 0});
            return nullptr;
        }
        in = std::make_unique<FdSource>(fd, true);
    } else if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        // Only what is not there is "нет файла" (a folder too, which is no file); a name that
        // cannot be reached, a folder on its way that may not be searched or a name too
        // long, is a read error, and says why.
        const int why = path.empty() ? ENOENT : S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (why == ENOENT || why == ENOTDIR || why == EISDIR) {
            reportFailure(Message::noFile, {{}, why == EISDIR ? why : 0});
        } else {
            reportFailure(Message::readFailed, {{}, why});
        }
        return nullptr;
    } else {
        // A pipe or a device may never end, and the window cannot be interrupted.
        const bool allowed = streams || S_ISREG(st.st_mode);
        const int fd = allowed ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0) {
            reportFailure(Message::readFailed, {{}, allowed ? errno : 0});
            return nullptr;
        }
        in = std::make_unique<FdSource>(fd, true);
    }
    if (progress != nullptr) {
        progress->setTotal(static_cast<std::int64_t>(in->size()));
        in->track(progress);
    }
    return in;
}

}  // namespace Module1
