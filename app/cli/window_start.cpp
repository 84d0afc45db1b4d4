#include "cli/window_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/own_folder.h"
#include "cli/said.h"

namespace {

// Whether someone other than this user and root could have put a program under the name:
// its folder or the file is another's, or others may write into them, as into a shared
// sticky folder such as /tmp, where anyone may make a name that is not there yet.
bool plantable(const std::string& path)
{
    const auto foreign = [](const struct stat& st) {
        return (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    };
    struct stat folder {}, file {};
    if (::stat(path.substr(0, path.rfind('/') + 1).c_str(), &folder) != 0 || foreign(folder)) return true;
    return ::stat(path.c_str(), &file) == 0 && foreign(file);
}

}  // namespace

int startWindow(int argc, char* argv[])
{
    const std::string folder = ownFolder();
    // Installed, in the libexec folder beside the program's own; built, beside it. None
    // where the program cannot tell where it stands: a name relative to the current
    // folder could start anything.
    std::vector<std::string> places;
    if (!folder.empty()) places = {folder + ZORBATON_WINDOW_FROM_PROGRAM "/zorbaton-window", folder + "zorbaton-window"};
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    int error = ENOENT;
    for (const std::string& place : places) {
        if (plantable(place)) continue;  // never started: it may not be ours
        args[0] = const_cast<char*>(place.c_str());
        ::execv(place.c_str(), args.data());
        if (errno != ENOENT) error = errno;
    }
    if (error == ENOENT) {
        std::fprintf(stderr, "zorbaton: %s\n", Module1::said(Module1::Said::windowMissing));
    } else {
        std::fprintf(stderr, "zorbaton: %s%s\n", Module1::said(Module1::Said::windowFails), std::strerror(error));
    }
    return 1;
}
