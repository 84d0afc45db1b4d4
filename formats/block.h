#pragma once
// The ".gz3" format: a block of 256 little-endian 16-bit words whose smallest word m is
// below 12. Each distance d = w - m is cut into a unary count a, a radix-12 digit g
// (present when a > 0) and a radix-20 digit r; the file is the 256 unary codes, packed
// into bytes, followed by one long number holding m and all digits.
#include <optional>

#include "core/frame.h"
#include "core/types.h"

namespace Module1 {

// An odd count of bytes first grows by one zero byte, in the caller's array.
void bytesToWords(Bytes& bytes, Vals& words);
void wordsToBytes(const Vals& words, Bytes& bytes);

std::optional<Bytes> gzip3Step(Bytes& input, const Plot& plot);
std::optional<Bytes> ungzip3Step(Bytes& input, const Plot& plot);

}  // namespace Module1
