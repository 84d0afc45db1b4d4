#pragma once
// Names that stand for a descriptor this process has open, whatever it points at.
#include <optional>
#include <string>

namespace Module1 {

// The descriptor that /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// names; none for any other name.
std::optional<int> descriptorNamed(const std::string& path);

}  // namespace Module1
