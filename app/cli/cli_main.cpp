// zorbaton: the command line, with no Qt and no display; the window is another program,
// which this one becomes when it is asked for.
#include <optional>

#include "shared/cleanup.h"
#include "cli/command_line.h"
#include "cli/own_folder.h"
#include "cli/said.h"
#include "shared/gmp_memory.h"
#include "cli/window_start.h"

namespace {

// The translations: installed, in the locale folder beside the program's; built, in the
// build tree's share/locale, which stands to the program as the installed one does. None
// (the system's own folder) where someone else could have planted that folder.
std::string localesFolder()
{
    const std::string folder = ownFolder();
    if (folder.empty()) return {};
    const std::string locales = folder + ZORBATON_LOCALES_FROM_PROGRAM;
    return plantableBeside(locales) ? std::string() : locales;
}

}  // namespace

int main(int argc, char* argv[])
{
    Module1::openStandardDescriptors();  // before any file is opened, which could take their place
    Module1::installSignalCleanup();
    Module1::useGmpMemory();  // the program's choice for its process, not the library's
    Module1::speakTheUsersLanguage(localesFolder());
    if (const std::optional<int> status = runCommandLine(argc, argv)) return *status;
    return startWindow(argc, argv);
}
