#include "app/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/descriptor_name.h"
#include "app/platform.h"
#include "app/write_fully.h"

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
        reportFailure("ошибка чтения файла", {{}, errno});
    } else if (!whole()) {
        failed_ = true;
        reportFailure("ошибка чтения файла", {{}, 0, "the file changed while it was read"});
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

std::int64_t FdSource::readSome(std::uint8_t* buffer, std::size_t max)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, max);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::int64_t MemorySource::readSome(std::uint8_t* buffer, std::size_t max)
{
    const std::size_t n = std::min({max, chunk_, bytes_.size() - at_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);  // an empty array may have no data at all
    at_ += n;
    return static_cast<std::int64_t>(n);
}

FileSink::FileSink(const std::string& path, const OutputRules& rules) : path_(path), file_(path, rules)
{
    if (!file_.ok()) fail(file_.error());
}

bool FileSink::writeSome(const std::uint8_t* data, std::size_t size)
{
    if (file_.write(reinterpret_cast<const char*>(data), size)) return true;
    errno = file_.error();
    return false;
}

bool FileSink::commit()
{
    if (failed()) return false;
    if (file_.commit()) return true;
    fail(file_.error());
    return false;
}

FdSink::~FdSink()
{
    if (owned_) ::close(fd_);
}

bool FdSink::writeSome(const std::uint8_t* data, std::size_t size) { return writeFully(fd_, data, size); }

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

std::uint64_t forEachChunk(Source& in, const std::function<void(const std::uint8_t*, std::size_t)>& use)
{
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize);
    std::uint64_t total = 0;
    for (std::size_t n; (n = in.read(chunk.get(), chunkSize)) > 0; total += n) use(chunk.get(), n);
    return total;
}

std::unique_ptr<FdSource> openSource(const std::string& path, bool streams, WorkProgress* progress)
{
    std::unique_ptr<FdSource> in;
    struct stat st {};
    const std::optional<int> descriptor = descriptorNamed(path);
    if (streams && path == "-") {
        in = std::make_unique<FdSource>(STDIN_FILENO, false);
    } else if (descriptor) {
        // Read from the very descriptor, as a stream, whatever it points at: a pipe, a
        // socket, a file. The window takes no streams.
        const int fd = streams ? ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 3) : -1;
        if (fd < 0) {
            reportFailure("ошибка чтения файла", {{}, streams ? errno : 0});
            return nullptr;
        }
        in = std::make_unique<FdSource>(fd, true);
    } else if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        // Only what is not there is "нет файла" (a folder too, which is no file); a name that
        // cannot be reached, a folder on its way that may not be searched or a name too
        // long, is a read error, and says why.
        const int why = path.empty() ? ENOENT : S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (why == ENOENT || why == ENOTDIR || why == EISDIR) {
            reportFailure("нет файла", {{}, why == EISDIR ? why : 0});
        } else {
            reportFailure("ошибка чтения файла", {{}, why});
        }
        return nullptr;
    } else {
        // A pipe or a device may never end, and the window cannot be interrupted.
        const bool allowed = streams || S_ISREG(st.st_mode);
        const int fd = allowed ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0) {
            reportFailure("ошибка чтения файла", {{}, allowed ? errno : 0});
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
