#pragma once
// The ".gz4" format: a permutation of the 256 byte values stored as its rank, one long
// number below 256!, least significant byte first. For each value i from 0 to 254 its
// digit is the count of greater values standing before it, of radix 256 - i.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "formats/codec.h"

namespace Module1 {

// The most a packed permutation takes: its rank, below 256!, of 1684 bits.
constexpr std::size_t longestRank = (1684 + 7) / 8;

// Removes every element equal to v; the others keep their order.
void removeVal(Vals& vals, std::int32_t v);
// Inserts v at index (0 to the count; the count appends).
void insertVal(Vals& vals, std::int32_t v, std::int32_t index);

// Counts every byte of the input for the plot, then packs a permutation (else
// notAPermutation).
std::unique_ptr<Codec> newGzip4Packer(Output& out);
// Restores from a rank of any length in one pass.
std::unique_ptr<Codec> newGzip4Restorer(Output& out);

}  // namespace Module1
