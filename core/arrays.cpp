#include "core/arrays.h"

#include "core/platform.h"

namespace Module1 {

std::int32_t countVals(const Vals& vals) { return static_cast<std::int32_t>(vals.size()); }

void bytesToVals(const Bytes& bytes, Vals& vals) { vals.assign(bytes.begin(), bytes.end()); }

void valsToBytes(const Vals& vals, Bytes& bytes)
{
    bytes.resize(vals.size());
    for (std::size_t i = 0; i < vals.size(); ++i) {
        if (vals[i] > 255) {
            report("переполнение");
            endProgram();
        }
        bytes[i] = static_cast<std::uint8_t>(vals[i]);
    }
}

void eraseArr(Bytes& bytes) { Bytes().swap(bytes); }

void eraseArr(Vals& vals) { Vals().swap(vals); }

}  // namespace Module1
