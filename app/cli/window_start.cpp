#include "cli/window_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/own_folder.h"
#include "cli/said.h"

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
