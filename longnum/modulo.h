#pragma once
// The remainder of a long number, least significant byte first, that may be longer than
// memory: the first bytes given, the rest still to be read from a stream.
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "core/types.h"

namespace Module1 {

// N mod (the product of the radices), as an SL: digits popped with those radices, in
// any order, are the same as from N itself. One pass over the stream; the memory is
// that of a chunk and of the product.
SL remainderOf(const Bytes& head, Source& rest, const std::vector<std::uint32_t>& radices);

}  // namespace Module1
