#include "cli/sticky_rule.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace Module1 {
namespace {

// The sysctl's level: 0 off, 1 world-writable folders, 2 group-writable ones too. Where
// it cannot be read (no /proc) it counts as 1, the level systemd sets on every system it
// starts.
int level(const char* sysctl)
{
    std::ifstream in(sysctl);
    int value = 1;
    return in >> value ? value : 1;
}

}  // namespace

bool stickyRefuses(const std::string& path, const struct stat& file)
{
    const bool fifo = S_ISFIFO(file.st_mode);
    if (!fifo && !S_ISREG(file.st_mode)) return false;
    const int protection = level(fifo ? "/proc/sys/fs/protected_fifos" : "/proc/sys/fs/protected_regular");
    if (protection == 0 || file.st_uid == ::geteuid()) return false;
    // The folder the last name is found in once every link is followed, as the kernel
    // looks at it.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return false;  // gone meanwhile: the open that follows says so
    std::string folder(real.get());
    folder.erase(folder.find_last_of('/') + 1);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0 || file.st_uid == dir.st_uid) return false;
    if ((dir.st_mode & S_IWOTH) == 0 && ((dir.st_mode & S_IWGRP) == 0 || protection < 2)) return false;
    errno = EACCES;
    return true;
}

}  // namespace Module1
