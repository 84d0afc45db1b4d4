#pragma once
// The ".gz2" format: every byte 0, 1 or 2 becomes a prefix code (1 -> 1, 0 -> 01,
// 2 -> 00), then a terminator bit 1, stored least significant bit first.
#include <optional>

#include "core/frame.h"
#include "core/types.h"

namespace Module1 {

// A value above 2 shows "0-2" and ends the program.
void encodeTernary(const Vals& vals, Bits& bits);
// A stream that ends in no terminator shows "архив поврежден"; the last value goes in any case.
void decodeTernary(const Bits& bits, Vals& vals);

std::optional<Bytes> gzip2Step(Bytes& input, const Plot& plot);
std::optional<Bytes> ungzip2Step(Bytes& input, const Plot& plot);

}  // namespace Module1
