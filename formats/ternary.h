#pragma once
// The ".gz2" format: every byte 0, 1 or 2 becomes a prefix code (1 -> 1, 0 -> 01,
// 2 -> 00), then a terminator bit 1, stored least significant bit first.
#include <cstddef>
#include <cstdint>

#include "formats/codec.h"

namespace Module1 {

struct TernaryRoad;

// How the codecs split their work, which never changes their bytes: for the tests, which
// hold the roads to each other and make the pieces' edges come often.
struct Gzip2Tuning {
    const TernaryRoad* road = nullptr;  // the kernels; null: the best of this processor
    std::size_t piece = 0;              // the bytes of a piece; 0: the codecs' own choice
};

// Packs in one pass, counting the values for the plot as it goes; a value above 2 is
// notTernary.
std::unique_ptr<Codec> newGzip2Packer(Output& out, const Gzip2Tuning& tuning = {});

// Unpacks in one pass. A stream that ends in no terminator is damaged, and its values
// stand; the last value goes in any case. A run of 0s without a 1 after it gives no value.
std::unique_ptr<Codec> newGzip2Restorer(Output& out, const Gzip2Tuning& tuning = {});

// How many values the restorer gives for these bytes, whole or damaged, counted on up to
// threads cores without restoring them: a caller can give the output its size at once.
std::uint64_t gzip2RestoredSize(const std::uint8_t* data, std::size_t n, unsigned threads,
                                const Gzip2Tuning& tuning = {});

}  // namespace Module1
