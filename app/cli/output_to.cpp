#include "cli/output_to.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "cli/command_output.h"

namespace Module1 {

bool isInput(const struct stat& st, const struct stat* input)
{
    return input != nullptr && st.st_dev == input->st_dev && st.st_ino == input->st_ino;
}

OutputTo outputTo(const std::string& path, const struct stat* input, const OutputRules& rules, bool asItStands,
                  const FileSink::Holder& holder)
{
    struct stat st {}, name {};
    const bool there = ::stat(path.c_str(), &st) == 0;           // through links, as the kernel goes
    const bool standing = ::lstat(path.c_str(), &name) == 0;  // the name itself
    const auto refused = [](Refusal why) { return OutputTo{nullptr, why}; };
    if (there && isInput(st, input)) return refused(Refusal::isTheInput);
    if (asItStands) {
        std::optional<int> fd = openDirect(path);
        if (!fd && standing && S_ISLNK(name.st_mode)) {
            if (there && !rules.replace) return refused(Refusal::exists);
            fd = openThroughLink(path);
        }
        if (fd) {
            if (*fd < 0) return {std::make_unique<FailedSink>(errno, path)};
            if (::fstat(*fd, &st) == 0 && isInput(st, input)) {
                ::close(*fd);
                return refused(Refusal::isTheInput);
            }
            if (S_ISREG(st.st_mode)) {
                // A file reached through a descriptor or a link is a file that stands. Where
                // the descriptor appends, or nothing stands past its offset, nothing is lost
                // by writing as the bytes come, as -c writes; else only with -f, and only
                // once the output is whole.
                const int flags = ::fcntl(*fd, F_GETFL);
                const off_t at = ::lseek(*fd, 0, SEEK_CUR);
                if ((flags >= 0 && (flags & O_APPEND) != 0) || (at >= 0 && at >= st.st_size))
                    return {std::make_unique<FdSink>(*fd, true, path)};
                if (!rules.replace) {
                    ::close(*fd);
                    return refused(Refusal::exists);
                }
                return {std::make_unique<StagedSink>(*fd, path)};
            }
            return {std::make_unique<FdSink>(*fd, true, path)};
        }
    }
    // A folder is never replaced, with -f or without: the output fails on it.
    if (!rules.replace && standing && !S_ISDIR(name.st_mode)) return refused(Refusal::exists);
    return {std::make_unique<FileSink>(path, rules, holder)};
}

}  // namespace Module1
