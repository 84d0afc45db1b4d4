#pragma once
// Where the program stands, for what comes with it: the window, the translations; and
// whether what stands there could have been put there by someone else.
#include <string>

// The folder this program was started from, as the kernel names it, with its '/'; empty
// where the kernel cannot tell.
std::string ownFolder();

// Whether someone other than this user and root could have put a file under the name:
// its folder or the file is another's, or others may write into them, as into a shared
// sticky folder such as /tmp, where anyone may make a name that is not there yet.
bool plantable(const std::string& path);

// Whether someone other than this user and root could have made the folder, or anything
// in it: it, or a folder above it up to the one it shares with the program's own folder
// (a prefix's /usr for /usr/share/locale beside /usr/bin), is another's or others may
// write into it. A copy of the program in /tmp/bin would find /tmp/share planted.
bool plantableBeside(const std::string& folder);
