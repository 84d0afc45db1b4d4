/*
 * Finds the program's folder through /proc/self/exe and judges from owners and mode bits whether
 * another user could have planted a file or folder; a folder that cannot be examined counts as
 * plantable.
 */
#include "cli/own_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

bool foreign(const struct stat& st)
{
    return (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The name with every link and every .. resolved; empty where it is not there.
std::string resolved(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::string ownFolder()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

bool plantable(const std::string& path)
{
    struct stat folder {}, file {};
    // A bare name has no slash: npos + 1 is 0, the folder is empty, stat fails and the answer is
    // true.
    if (::stat(path.substr(0, path.rfind('/') + 1).c_str(), &folder) != 0 || foreign(folder)) return true;
    return ::stat(path.c_str(), &file) == 0 && foreign(file);
}

bool plantableBeside(const std::string& folder)
{
    const std::string own = resolved(ownFolder());
    std::string at = resolved(folder);
    if (own.empty() || at.empty()) return true;
    // A folder shared with the program's: its own, or one above it, up to "/".
    const auto shared = [&own](const std::string& f) {
        // The next character must be a slash, so /usr covers /usr/bin but /us does not.
        return f == "/" || (own.starts_with(f) && (own.size() == f.size() || own[f.size()] == '/'));
    };
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || foreign(st)) return true;
        // Tested after foreign, so the shared folder is itself checked: from /usr/share/locale,
        // with own as /usr/bin, the walk ends at /usr.
        if (shared(at)) return false;
        const std::size_t slash = at.rfind('/');
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
}
