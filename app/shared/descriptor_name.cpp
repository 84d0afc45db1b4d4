/*
 * Maps a path to a descriptor number by its spelling alone, without asking the system whether that
 * descriptor is open.
 */
#include "shared/descriptor_name.h"

namespace Module1 {

std::optional<int> descriptorNamed(const std::string& path)
{
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::char_traits<char>::length(folder);
        // At most nine digits pass, so fd cannot overflow: 999999999 still fits, and a longer or
        // missing number gives none.
        if (path.compare(0, n, folder) != 0 || path.size() == n || path.size() > n + 9) continue;
        int fd = 0;
        for (std::size_t i = n; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return std::nullopt;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return std::nullopt;
}

}  // namespace Module1
