#pragma once
// The ".gz3" format: a block of 256 little-endian 16-bit words whose smallest word m is
// below 12. Each distance d = w - m is cut into a unary count a, a radix-12 digit g
// (present when a > 0) and a radix-20 digit r; the file is the 256 unary codes, packed
// into bytes, followed by one long number holding m and all digits.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "formats/codec.h"

namespace Module1 {

constexpr std::size_t blockWords = 256;
constexpr std::int32_t largestCount = 273;  // the unary count of 65535 over m = 0
// The most a packed block takes: its unary part, 256 codes of at most 273 bits 0 and a 1,
// then its number, which holds m and every digit and is below 12 * 240^256: 2028 bits.
constexpr std::size_t longestUnary = (blockWords * (largestCount + 1) + 7) / 8;
constexpr std::size_t longestBlockNumber = (2028 + 7) / 8;

// An odd count of bytes first grows by one zero byte, in the caller's array.
void bytesToWords(Bytes& bytes, Vals& words);
void wordsToBytes(const Vals& words, Bytes& bytes);

// Counts every word of the input for the plot, then packs a block (511 or 512 bytes,
// else notABlock) whose smallest word is at most 11 (else blockMinimum).
std::unique_ptr<Codec> newGzip3Packer(Output& out);
// Restores from a file of any length in one pass; counts the restored words for the plot.
// An empty file, codes that run past the head or a word above 65535 are damaged.
std::unique_ptr<Codec> newGzip3Restorer(Output& out);

}  // namespace Module1
