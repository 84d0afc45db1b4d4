#include "formats/ternary.h"

#include "bits/codes.h"
#include "core/arrays.h"
#include "core/platform.h"

namespace Module1 {

void encodeTernary(const Vals& vals, Bits& bits)
{
    if (maxVal(vals) > 2) {
        report("0-2");
        endProgram();
    }
    std::size_t ones = 0;
    for (std::int32_t v : vals) ones += v == 1;
    eraseArr(bits);
    bits.reserve(ones + 2 * (vals.size() - ones) + 1);  // exactly the stream's length
    std::int32_t cursor = 0;
    for (std::int32_t v : vals) {
        if (v == 1)
            writeCode(bits, 0, unary, cursor);
        else if (v == 0)
            writeCode(bits, 1, unary, cursor);
        else
            writeCode(bits, 0, 2, cursor);
    }
    writeCode(bits, 0, unary, cursor);  // the terminator
    bits.resize(static_cast<std::size_t>(cursor));
}

void decodeTernary(const Bits& bits, Vals& vals)
{
    eraseArr(vals);
    std::int32_t cursor = 0;
    for (std::size_t reads = 0; reads < bits.size(); ++reads) {
        const std::int32_t k = readCode(bits, unary, cursor);
        if (k == -1) break;
        if (k >= 2) {
            // A run of k 0s: each pair of them is a 2. Moving the cursor back to just after
            // the last whole pair gives what re-reading the run pair by pair would give,
            // without reading a long run over and over.
            vals.insert(vals.end(), static_cast<std::size_t>(k / 2), 2);
            cursor -= 1 + k % 2;
            continue;
        }
        vals.push_back(k == 0 ? 1 : 0);
    }
    if (vals.empty() || vals.back() != 1) report("архив поврежден");
    if (!vals.empty()) vals.pop_back();
}

std::optional<Bytes> gzip2Step(Bytes& input, const Plot& plot)
{
    Vals vals;
    bytesToVals(input, vals);
    eraseArr(input);
    plotSorted(vals, plot);
    Bits bits;
    encodeTernary(vals, bits);
    eraseArr(vals);
    Vals packed;
    bitsToVals(bits, packed, 8);
    eraseArr(bits);
    Bytes output;
    valsToBytes(packed, output);
    return output;
}

std::optional<Bytes> ungzip2Step(Bytes& input, const Plot&)
{
    Vals vals;
    bytesToVals(input, vals);
    eraseArr(input);
    Bits bits;
    valsToBits(vals, bits, 8);
    eraseArr(vals);
    Vals restored;
    decodeTernary(bits, restored);
    eraseArr(bits);
    Bytes output;
    valsToBytes(restored, output);
    return output;
}

}  // namespace Module1
