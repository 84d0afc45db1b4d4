#include "app/command_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace Module1 {

std::optional<std::string> throughLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0) return path;  // no link: the chain ends here
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        path = next.is_absolute() ? next.string() : (std::filesystem::path(path).parent_path() / next).string();
    }
    return std::nullopt;
}

std::optional<int> openDirect(const std::string& path)
{
    if (const std::optional<int> fd = descriptorNamed(path)) {
        // A copy of the very descriptor: its offset and its append mode stand.
        return ::fcntl(*fd, F_DUPFD_CLOEXEC, 3);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return std::nullopt;
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace Module1
