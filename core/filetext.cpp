#include "core/filetext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/platform.h"

namespace Module1 {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failed close counts as a failed write.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::optional<std::string> readFailed()
{
    report("ошибка чтения файла");
    return std::nullopt;
}

bool writeFailed()
{
    report("ошибка записи файла");
    return false;
}

bool writeWhole(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file gets the mode any program would give it; a replaced one keeps its own.
mode_t modeFor(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> readAll(const std::string& path)
{
    if (!fileExists(path)) {
        report("нет файла");
        return std::nullopt;
    }
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return readFailed();
    std::string text;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    // Read to the end rather than trusting the size: files may grow or report none.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return readFailed();
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

bool writeAll(const std::string& path, const std::string& text)
{
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return writeFailed();
    // A short name of its own in the same folder, so that the rename is atomic and a
    // long file name does not become too long.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string temp = (folder / ".zorbaton-XXXXXX").string();
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return writeFailed();
    const bool written = ::fchmod(fd.get(), modeFor(path)) == 0 && writeWhole(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && fd.close() && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!written) {
        ::unlink(temp.c_str());
        return writeFailed();
    }
    return true;
}

void textToBytes(const std::string& text, Bytes& bytes)
{
    if (text.empty()) return;
    bytes.assign(text.begin(), text.end());
}

std::string bytesToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace Module1
