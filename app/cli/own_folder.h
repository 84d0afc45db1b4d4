#pragma once
// Where the program stands, for what comes with it: the window, the translations.
#include <string>

// The folder this program was started from, as the kernel names it, with its '/'; empty
// where the kernel cannot tell.
std::string ownFolder();
