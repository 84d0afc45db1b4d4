#pragma once
// The ".gz3" format: a block of 256 little-endian 16-bit words whose smallest word m is
// below 12. Each distance d = w - m is cut into a unary count a, a radix-12 digit g
// (present when a > 0) and a radix-20 digit r; the file is the 256 unary codes, packed
// into bytes, followed by one long number holding m and all digits.
#include "core/frame.h"
#include "core/types.h"

namespace Module1 {

// An odd count of bytes first grows by one zero byte, in the caller's array.
void bytesToWords(Bytes& bytes, Vals& words);
void wordsToBytes(const Vals& words, Bytes& bytes);

// Plots every word of the input from its counts, then packs a block or refuses.
bool gzip3Step(Source& in, Sink& out, const Plot& plot);
// Restores from a file of any length in one pass; plots the restored words.
bool ungzip3Step(Source& in, Sink& out, const Plot& plot);

}  // namespace Module1
