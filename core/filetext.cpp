/*
 * Loads a file or standard input into one string, and writes a string out through OutputFile. A
 * name is checked with stat before it is opened; after that both readers share one read loop and
 * differ only in that readAll takes nothing but regular files. Failures are reported here, where
 * they are found, so a caller has only to pass on the empty result or false.
 */
#include "core/filetext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/output_file.h"
#include "core/platform.h"

namespace Module1 {
namespace {

// Owns one descriptor and closes it on every way out of the scope; copying is barred, since two
// owners would close it twice. A negative value, from a failed open, is left alone.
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

}  // namespace

bool fileExists(const std::string& path)
{
    // With an error code, a failed lookup gives false instead of an exception.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

namespace {

// Leaves the descriptor open: for a named file the caller's Fd closes it, and standard input stays
// open.
std::optional<std::string> readOpen(int descriptor)
{
    std::string text;
    struct stat st {};
    if (::fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        text.reserve(static_cast<std::size_t>(st.st_size));
    // Read to the end rather than trusting the size: files may grow or report none.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        // A signal came before any byte was read, which is no failure: the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return readFailed();
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// A name that is missing or a folder: "нет файла", as the window has always said.
bool noFile(const std::string& path, struct stat& st)
{
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return false;
    report("нет файла");
    return true;
}

std::optional<std::string> readNamed(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return readFailed();
    return readOpen(fd.get());
}

}  // namespace

std::optional<std::string> readAll(const std::string& path)
{
    struct stat st {};
    if (noFile(path, st)) return std::nullopt;
    // A pipe or a device may never end, and the window cannot be interrupted.
    if (!S_ISREG(st.st_mode)) return readFailed();
    return readNamed(path);
}

std::optional<std::string> readStream(const std::string& path)
{
    if (path == "-") return readOpen(STDIN_FILENO);
    struct stat st {};
    if (noFile(path, st)) return std::nullopt;
    return readNamed(path);
}

bool writeAll(const std::string& path, const std::string& text)
{
    OutputFile out(path);
    // A failed write skips commit(), so partial text is never committed under the name.
    if (!out.write(text.data(), text.size()) || !out.commit()) return writeFailed();
    return true;
}

void textToBytes(const std::string& text, Bytes& bytes)
{
    if (text.empty()) return;
    bytes.assign(text.begin(), text.end());
}

std::string bytesToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace Module1
