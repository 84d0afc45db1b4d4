#pragma once
// The arrays that every layer of zorbaton works on, the library's inside and its front
// ends alike. An unallocated array is an empty vector.
#include <cstdint>
#include <vector>

namespace Module1 {

using Bytes = std::vector<std::uint8_t>;  // unsigned 8-bit values, indexed from 0
using Vals = std::vector<std::int32_t>;   // signed 32-bit values, indexed from 0
// How often each value occurs, by value: what a plot of sorted values needs of them.
using Counts = std::vector<std::uint64_t>;

}  // namespace Module1
