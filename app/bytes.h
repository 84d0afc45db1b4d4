#pragma once
// The arrays of the front ends, as the procedures of the formats know them.
#include <cstdint>
#include <vector>

namespace Module1 {

using Bytes = std::vector<std::uint8_t>;
using Vals = std::vector<std::int32_t>;

}  // namespace Module1
