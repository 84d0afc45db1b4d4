#include "window/file_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "zorbaton.h"
#include "shared/operations.h"

namespace {

// The first bytes of a regular file, at most max of them; none for anything else. A
// name that is no regular file is never opened, and neither is one that turns into
// something else on the way: opening a pipe or a device could wait, or never end.
std::optional<std::string> headOf(const std::string& path, std::size_t max)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string head(max, '\0');
    std::size_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        for (ssize_t n; got < max && (n = ::read(fd, head.data() + got, max - got)) > 0;) got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    return head;
}

// What the library says of the bytes packed in format: the same checks as the buttons'
// own, on at most 512 bytes, in microseconds.
zorbaton_status packed(zorbaton_format format, const std::string& bytes)
{
    std::vector<unsigned char> out(zorbaton_pack_bound(format, bytes.size()));
    std::size_t written = 0;
    return zorbaton_pack(format, bytes.data(), bytes.size(), out.data(), out.size(), &written, 1);
}

bool ternary(const std::string& bytes) { return packed(ZORBATON_GZ2, bytes) != ZORBATON_NOT_TERNARY; }
bool permutation(const std::string& bytes) { return packed(ZORBATON_GZ4, bytes) == ZORBATON_OK; }

}  // namespace

FileBox fileBox(const std::string& path)
{
    // A packed file: the box of the operation that restores it.
    for (const Control& c : controls) {
        if (c.runs == nullptr) continue;
        const char* suffix = operationNamed(c.runs)->file.inSuffix;
        if (hasSuffix(path, suffix)) return {c.reads, path.substr(0, path.size() - std::strlen(suffix))};
    }
    // Only a file of the size of a block or a permutation can belong anywhere but the first
    // box, so no more than its 512 bytes are ever read: the window shows at once.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {ControlId::Text1, path};
    if (st.st_size == 511 || st.st_size == 512) {
        const std::optional<std::string> head = headOf(path, 512);
        if (head && head->size() == static_cast<std::size_t>(st.st_size) && !ternary(*head)) return {ControlId::Text2, path};
    } else if (st.st_size == 256) {
        const std::optional<std::string> head = headOf(path, 256);
        if (head && permutation(*head)) return {ControlId::Text5, path};
    }
    return {ControlId::Text1, path};
}
