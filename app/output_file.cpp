#include "app/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>

#include "app/cleanup.h"
#include "app/write_fully.h"

namespace Module1 {
namespace {

bool namedOnly = false;

constexpr std::uint64_t writeBehind = std::uint64_t{8} << 20;

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Marked immutable or append-only: even its owner may not replace its contents.
bool immutable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return locked;
}

// Whether the name may be taken, and the permission bits the new contents get: the
// input's, or the usual ones under the umask; in the place of a file, none that it
// lacked; never setuid, setgid or sticky. errno says why not.
bool takeable(const std::string& path, const OutputRules& rules, mode_t& mode)
{
    mode = rules.input != nullptr ? rules.input->st_mode & 0777 : newFileMode();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!rules.replace) {
        errno = EEXIST;
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // The link itself is replaced, never what it points to.
        struct stat target {};
        if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) mode &= target.st_mode;
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;  // a device or a pipe is never replaced
        return false;
    }
    if (::access(path.c_str(), W_OK) != 0) return false;
    if (immutable(path)) {
        errno = EPERM;
        return false;
    }
    mode &= st.st_mode;
    return true;
}

// Holds off the signals that remove pending files while a name is made and registered.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Gives the contents the name; without replace only where nothing stands under it yet,
// however late something came.
bool moveInto(const std::string& from, const std::string& to, bool replace)
{
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a second link is made only where none stands.
    return ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
}

std::string hiddenName(const std::string& folder)
{
    static thread_local std::mt19937 rng{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = (std::filesystem::path(folder) / ".zorbaton-").string();
    for (int i = 0; i < 6; ++i) name += letters[rng() % (sizeof letters - 1)];
    return name;
}

}  // namespace

void OutputFile::useNamedTemporaries(bool named) { namedOnly = named; }

OutputFile::OutputFile(const std::string& path, const OutputRules& rules) : path_(path), rules_(rules)
{
    if (rules.input != nullptr) {
        times_[0] = rules.input->st_atim;
        times_[1] = rules.input->st_mtim;
        copyTimes_ = true;
    }
    rules_.input = nullptr;  // not kept: the caller's stat need not outlive the constructor
    mode_t mode = 0;
    if (path.empty()) {
        error_ = ENOENT;
        return;
    }
    if (!takeable(path, rules, mode)) {
        error_ = errno;
        return;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    folder_ = (parent.empty() ? std::filesystem::path(".") : parent).string();
    if (!namedOnly) fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // A short name of its own, so that a long file name does not become too long.
        SignalsHeld held;
        std::string name = (std::filesystem::path(folder_) / ".zorbaton-XXXXXX").string();
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        temp_ = name;
        removeOnSignal(temp_.c_str());
    }
    if (::fchmod(fd_, mode) != 0) fail();
}

bool OutputFile::fail()
{
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    discard();
    return false;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::write(const char* data, std::size_t size)
{
    if (fd_ < 0) return false;
    if (!writeFully(fd_, data, size)) return fail();
    written_ += size;
    // The disk starts on what is written while the rest is still being made, so that the
    // fsync of commit() has little left to wait for.
    if (written_ - started_ >= writeBehind) {
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
    return true;
}

bool OutputFile::commit()
{
    if (fd_ < 0) return false;
    if (copyTimes_ && ::futimens(fd_, times_) != 0) return fail();
    if (::fsync(fd_) != 0 || !publish()) return fail();
    return true;
}

// The unnamed file gets its hidden name only now, for the moment of the rename.
bool OutputFile::publish()
{
    if (temp_.empty()) {
        SignalsHeld held;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int tries = 0; temp_.empty() && tries < 100; ++tries) {
            const std::string name = hiddenName(folder_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp_ = name;
                removeOnSignal(temp_.c_str());
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (temp_.empty()) return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !moveInto(temp_, path_, rules_.replace)) return false;
    forgetOnSignal();
    temp_.clear();
    // The new name on the disk too, not only the contents.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        forgetOnSignal();
        temp_.clear();
    }
}

}  // namespace Module1
