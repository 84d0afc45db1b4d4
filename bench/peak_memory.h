#pragma once
// The most memory the process has held so far, in bytes.
#include <sys/resource.h>

inline long peakBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss * 1024L;
}
