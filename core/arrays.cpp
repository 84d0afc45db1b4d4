/*
 * Converts between byte and value arrays one element at a time, and empties them.
 */
#include "core/arrays.h"


namespace Module1 {

std::int32_t countVals(const Vals& vals) { return static_cast<std::int32_t>(vals.size()); }

void bytesToVals(const Bytes& bytes, Vals& vals) { vals.assign(bytes.begin(), bytes.end()); }

bool valsToBytes(const Vals& vals, Bytes& bytes)
{
    for (std::int32_t v : vals)
        if (v > 255) return false;
    bytes.resize(vals.size());
    for (std::size_t i = 0; i < vals.size(); ++i) bytes[i] = static_cast<std::uint8_t>(vals[i]);
    return true;
}

// Swapping with an empty temporary frees the storage, which clear() would keep.
void eraseArr(Bytes& bytes) { Bytes().swap(bytes); }

void eraseArr(Vals& vals) { Vals().swap(vals); }

}  // namespace Module1
