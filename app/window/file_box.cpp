#include "window/file_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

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

bool ternary(const std::string& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 2) return false;
    return true;
}

bool permutation(const std::string& bytes)
{
    std::array<bool, 256> seen{};
    for (char c : bytes) seen[static_cast<unsigned char>(c)] = true;
    for (bool s : seen)
        if (!s) return false;
    return bytes.size() == 256;
}

}  // namespace

FileBox fileBox(const std::string& path)
{
    // A packed file: the box of the operation that restores it.
    for (const Operation& op : operations())
        if (hasSuffix(path, op.file.inSuffix))
            return {op.box, path.substr(0, path.size() - std::strlen(op.file.inSuffix))};
    // Only a file of the size of a block or a permutation can belong anywhere but the first
    // box, so no more than its 512 bytes are ever read: the window shows at once.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {Box::Text1, path};
    if (st.st_size == 511 || st.st_size == 512) {
        const std::optional<std::string> head = headOf(path, 512);
        if (head && head->size() == static_cast<std::size_t>(st.st_size) && !ternary(*head)) return {Box::Text2, path};
    } else if (st.st_size == 256) {
        const std::optional<std::string> head = headOf(path, 256);
        if (head && permutation(*head)) return {Box::Text5, path};
    }
    return {Box::Text1, path};
}
