/*
 * Cuts the kernel's link to the running program after its last slash: /usr/bin/zorbaton gives
 * /usr/bin/.
 */
#include "cli/own_folder.h"

#include <unistd.h>

#include <climits>

std::string ownFolder()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}
