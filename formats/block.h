#pragma once
// The ".gz3" format: a block of 256 little-endian 16-bit words whose smallest word m is
// below 12. Each distance d = w - m is cut into a unary count a, a radix-12 digit g
// (present when a > 0) and a radix-20 digit r; the file is the 256 unary codes, packed
// into bytes, followed by one long number holding m and all digits.
#include "core/types.h"
#include "formats/codec.h"

namespace Module1 {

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
