#pragma once
// The kernel's rule for a name that stands in a sticky folder anyone may write (/tmp),
// which it keeps only for an open that may create (fs.protected_fifos,
// fs.protected_regular): a FIFO or a regular file there that neither the folder's owner
// nor the caller owns is refused, for root too, so that no one plants a name there for
// another user's output to flow into. The command line opens names that stand without
// creating them; this keeps the rule for them as a shell's > keeps it.
#include <sys/stat.h>

#include <string>

namespace Module1 {

// Whether writing into file, the name path stands for (its last link followed), is
// refused by the rule; errno is EACCES then, the reason the shell gives.
bool stickyRefuses(const std::string& path, const struct stat& file);

}  // namespace Module1
