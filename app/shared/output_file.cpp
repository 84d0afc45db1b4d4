#include "shared/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "shared/cleanup.h"
#include "shared/test_switches.h"
#include "shared/write_fully.h"

namespace Module1 {
namespace {

#ifdef ZORBATON_TEST_SWITCHES
bool namedOnly = false;
void (*openedHook)() = nullptr;
#else
constexpr bool namedOnly = false;
constexpr void (*openedHook)() = nullptr;
#endif

constexpr std::uint64_t writeBehind = std::uint64_t{8} << 20;

// Read once, as the program starts: setting it to read it back would race with every
// other thread that makes a file meanwhile.
const mode_t startUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

mode_t newFileMode() { return 0666 & ~startUmask; }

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
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;  // never replaced, so say so whatever the rules
        return false;
    }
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
        errno = EEXIST;  // a device or a pipe is never replaced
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

// The new file takes the input's group, and its owner where that may be given (root):
// a file made in a setgid folder, or by root from another user's, would belong to others.
// Where the group cannot be kept, the group it gets keeps only what others may do, so
// that no one reads the output who could not read the input. Returns the permission bits the file may then have.
mode_t keepOwners(int fd, const struct stat& input, mode_t mode)
{
    const uid_t owner = ::geteuid() == 0 ? input.st_uid : static_cast<uid_t>(-1);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_gid == input.st_gid && (owner == static_cast<uid_t>(-1) || st.st_uid == owner))
        return mode;
    if (::fchown(fd, owner, input.st_gid) == 0) return mode;
    // The group it got may do only what anyone could do with the input.
    return (mode & ~mode_t{070}) | (mode & ((mode & 07) << 3));
}

}  // namespace

#ifdef ZORBATON_TEST_SWITCHES
// A switch of the tests (tests/support/switches.h): the road of file systems without
// unnamed files, where the contents go under a hidden name of their own.
void useNamedTemporaries(bool named) { namedOnly = named; }
// Another: called once an output's file is open, before anything is written into it, so
// that a test can meet it there.
void onOutputOpened(void (*hook)()) { openedHook = hook; }
#endif

OutputFile::OutputFile(const std::string& path, const OutputRules& rules) : path_(path), replace_(rules.replace)
{
    if (rules.input != nullptr && rules.times) {
        times_[0] = rules.input->st_atim;
        times_[1] = rules.input->st_mtim;
        copyTimes_ = true;
    }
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
    // Readable too: where it can get no name of its own, its contents are copied out.
    if (!namedOnly) fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        fd_ = createHidden();
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
    }
    if (rules.input != nullptr) mode = keepOwners(fd_, *rules.input, mode);
    if (::fchmod(fd_, mode) != 0) fail();
    if (openedHook != nullptr) openedHook();
}

// Makes something under a short hidden name of its own in the folder (a long file name
// does not become too long), registered for removal before it is made, so that no signal
// finds it unnamed; another name where one is taken. False, with errno set, when
// nothing could be made; temp_ is then empty.
bool OutputFile::underHiddenName(const std::function<bool(const std::string&)>& make)
{
    // Names are drawn at random: a hundred taken in a row means the folder refuses them
    // all, not bad luck.
    constexpr int namesToTry = 100;
    for (int tries = 0; tries < namesToTry; ++tries) {
        temp_ = hiddenName(folder_);
        removeOnSignal(temp_.c_str());
        if (make(temp_)) return true;
        const int error = errno;
        forgetOnSignal();
        temp_.clear();
        errno = error;
        if (error != EEXIST) return false;
    }
    return false;
}

int OutputFile::createHidden()
{
    int fd = -1;
    underHiddenName([&fd](const std::string& name) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd >= 0;
    });
    return fd;
}

// The unnamed file under a hidden name: linked straight from its descriptor where the
// process may, else through /proc, else (no /proc, as in a bare container) copied into a
// new hidden file. False with errno set when none of them could be had.
bool OutputFile::nameUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const bool named = underHiddenName([&](const std::string& name) {
        return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
               (errno != EEXIST && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
    });
    return named || (errno != EEXIST && copyOut());
}

// The contents, their mode, owners and times, into a new hidden file, which takes the place of
// the unnamed one.
bool OutputFile::copyOut()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const int out = createHidden();
    if (out < 0) return false;
    off_t from = 0;
    bool copied = ::fchmod(out, keepOwners(out, st, st.st_mode & 0777)) == 0;
    while (copied && from < st.st_size) {
        const ssize_t n = ::copy_file_range(fd_, &from, out, nullptr, static_cast<std::size_t>(st.st_size - from), 0);
        copied = n > 0 || (n < 0 && errno == EINTR);
    }
    copied = copied && (!copyTimes_ || ::futimens(out, times_) == 0) && ::fsync(out) == 0;
    ::close(fd_);
    fd_ = out;
    return copied;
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
    if (!settle() || !sync() || !name()) return false;
    syncFolder(folder_);
    return true;
}

bool OutputFile::settle()
{
    if (fd_ < 0) return false;
    return !copyTimes_ || ::futimens(fd_, times_) == 0 || fail();
}

void OutputFile::syncFileSystem() const
{
    if (fd_ >= 0) ::syncfs(fd_);
}

bool OutputFile::sync()
{
    if (fd_ < 0) return false;
    return ::fsync(fd_) == 0 || fail();
}

bool OutputFile::name()
{
    if (fd_ < 0) return false;
    return publish() || fail();
}

// The unnamed file gets its hidden name only now, for the moment of the rename.
bool OutputFile::publish()
{
    if (temp_.empty() && !nameUnnamed()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !moveInto(temp_, path_, replace_)) return false;
    forgetOnSignal();
    temp_.clear();
    return true;
}

// The new names in the folder on the disk too, not only the contents.
void syncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
