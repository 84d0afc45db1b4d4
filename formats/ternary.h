#pragma once
// The ".gz2" format: every byte 0, 1 or 2 becomes a prefix code (1 -> 1, 0 -> 01,
// 2 -> 00), then a terminator bit 1, stored least significant bit first.
#include "core/frame.h"

namespace Module1 {

// Packs in one pass, counting the values for the plot as it goes; a value above 2 shows
// "0-2" after the plot and ends the program.
bool gzip2Step(Source& in, Sink& out, const Plot& plot);

// Unpacks in one pass. A stream that ends in no terminator shows "архив поврежден"; the
// last value goes in any case. A run of 0s without a 1 after it gives no value.
bool ungzip2Step(Source& in, Sink& out, const Plot& plot);

}  // namespace Module1
