#include "cli/command_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/cleanup.h"

namespace Module1 {

std::optional<int> openThroughLink(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    // No O_CREAT: a link planted towards a name that is not there makes nothing.
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace Module1
