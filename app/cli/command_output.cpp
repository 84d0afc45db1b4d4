#include "cli/command_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "cli/sticky_rule.h"
#include "shared/cleanup.h"
#include "shared/write_fully.h"

namespace Module1 {
namespace {

// A name that stands, opened for writing as a shell's > opens it, but never made. The
// kernel keeps its rule for sticky folders only for an open that may create, so it is
// kept here: before the open, which may wait for a FIFO's reader, and on what it opened.
int openStanding(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && stickyRefuses(path, st)) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && stickyRefuses(path, st)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<int> openThroughLink(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    // No O_CREAT: a link planted towards a name that is not there makes nothing.
    return openStanding(path);
}

std::optional<int> openDirect(const std::string& path)
{
    if (const std::optional<int> fd = descriptorNamed(path)) {
        if (closedAtStart(*fd)) {
            errno = EBADF;  // not the /dev/null put there
            return -1;
        }
        // A copy of the very descriptor: its offset and its append mode stand.
        return ::fcntl(*fd, F_DUPFD_CLOEXEC, 3);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return std::nullopt;
    return openStanding(path);
}

namespace {

// An unnamed file where the temporary files go, for what is gathered before it is put in
// place: it has no name, so nothing is left of it however the program ends.
int unnamedStage()
{
    const char* folder = std::getenv("TMPDIR");
    int fd = ::open(folder != nullptr && *folder != '\0' ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::memfd_create("zorbaton", MFD_CLOEXEC);  // no such folder, or none that takes unnamed files
    return fd;
}

}  // namespace

StagedSink::StagedSink(int fd, std::string name) : fd_(fd), name_(std::move(name))
{
    stage_ = unnamedStage();
    if (stage_ < 0) fail(errno);
}

StagedSink::~StagedSink()
{
    if (stage_ >= 0) ::close(stage_);
    if (fd_ >= 0) ::close(fd_);
}

bool StagedSink::writeSome(const std::uint8_t* data, std::size_t size) { return writeFully(stage_, data, size); }

bool StagedSink::commit()
{
    if (failed()) return false;
    // From the descriptor's offset, as a shell's redirection would write; the room for
    // the whole output is had before a byte of the file changes, so that a full disk
    // leaves it as it was. Where the file system cannot set room aside, it is emptied
    // first, as a shell's > would.
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    struct stat staged {};
    bool put = at >= 0 && ::fstat(stage_, &staged) == 0;
    if (put && staged.st_size > 0 && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, at, staged.st_size) != 0)
        put = (errno == EOPNOTSUPP || errno == ENOSYS) && ::ftruncate(fd_, at) == 0;
    std::vector<std::uint8_t> buffer(chunkSize);
    off_t from = 0;
    while (put) {
        const ssize_t n = ::pread(stage_, buffer.data(), buffer.size(), from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            put = n == 0;
            break;
        }
        put = writeFully(fd_, buffer.data(), static_cast<std::size_t>(n));
        from += n;
    }
    put = put && ::ftruncate(fd_, at + from) == 0;  // what stood past the output goes
    int error = put ? 0 : errno;
    // The last bytes may fail only at close, as into any file.
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
    if (!put || error != 0) fail(error != 0 ? error : EIO);
    return !failed();
}

}  // namespace Module1
