#pragma once
// The most bytes an operation can make of an input of a given size, so that a caller's
// buffer of that size always holds its output.
#include <cstddef>
#include <limits>

#include "formats/block.h"
#include "formats/codec.h"
#include "formats/rank.h"

namespace Module1 {

// .gz2 packs a value into 2 bits at the most (0 is 01, 2 is 00), and ends in one bit more:
// 2 size + 1 bits fill size / 4 + 1 bytes. A block and a permutation take at most what
// their formats say.
inline std::size_t packBound(Format format, std::size_t size)
{
    switch (format) {
    case Format::gz2: return size / 4 + 1;
    case Format::gz3: return longestUnary + longestBlockNumber;
    case Format::gz4: return longestRank;
    }
    return 0;
}

// .gz2 restores a value from every bit at the most (1 is the code 1); a block restores
// 256 words, a permutation 256 bytes, whatever the length of the file.
inline std::size_t restoreBound(Format format, std::size_t size)
{
    switch (format) {
    case Format::gz2: return size > std::numeric_limits<std::size_t>::max() / 8 ? std::numeric_limits<std::size_t>::max() : 8 * size;
    case Format::gz3: return 512;
    case Format::gz4: return 256;
    }
    return 0;
}

}  // namespace Module1
