#pragma once
// The arrays every procedure of Module1 works on. An unallocated array is an empty vector.
#include <cstdint>
#include <vector>

namespace Module1 {

using Bytes = std::vector<std::uint8_t>;  // unsigned 8-bit values, indexed from 0
using Vals = std::vector<std::int32_t>;   // signed 32-bit values, indexed from 0
using Bits = Bytes;                       // one element (0 or 1) per bit, element 0 first
using SL = Bytes;                         // base-256 digits, least significant first

}  // namespace Module1
