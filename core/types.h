#pragma once
// The arrays of the inside: those of every layer, and two of its own.
#include "base/values.h"

namespace Module1 {

using Bits = Bytes;  // one element (0 or 1) per bit, element 0 first
using SL = Bytes;    // base-256 digits, least significant first

}  // namespace Module1
