#pragma once
// Where the command line writes what -o names, as a shell's redirection would: a name
// for an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is that descriptor; a
// device, a pipe or a socket is written as it stands; a link is followed to the name it
// points to, and what stands there is made whole and atomically, as every output is.
#include <optional>
#include <string>

#include "app/descriptor_name.h"

namespace Module1 {

// Where the chain of links that starts at path ends; none for a loop.
std::optional<std::string> throughLinks(std::string path);

// The name opened directly for writing when it is no regular file but is there to be
// written (a descriptor, a device, a pipe, a socket): its descriptor, -1 with errno set
// when it fails; none for a regular file, a folder or a name that is not there.
std::optional<int> openDirect(const std::string& path);

}  // namespace Module1
