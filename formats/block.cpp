#include "formats/block.h"

#include <algorithm>
#include <array>

#include "bits/codes.h"
#include "core/arrays.h"
#include "core/platform.h"
#include "longnum/sl.h"

namespace Module1 {
namespace {

constexpr std::size_t blockWords = 256;
constexpr std::int32_t largestMinimum = 11;  // m is stored as one radix-12 digit

std::optional<Bytes> damaged()
{
    report("архив поврежден");
    return std::nullopt;
}

}  // namespace

void bytesToWords(Bytes& bytes, Vals& words)
{
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    words.resize(bytes.size() / 2);
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = bytes[2 * k] + 256 * bytes[2 * k + 1];
}

void wordsToBytes(const Vals& words, Bytes& bytes)
{
    bytes.resize(2 * words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        bytes[2 * k] = static_cast<std::uint8_t>(words[k] & 0xFF);
        bytes[2 * k + 1] = static_cast<std::uint8_t>(words[k] / 256);
    }
}

std::optional<Bytes> gzip3Step(Bytes& input, const Plot& plot)
{
    Vals w;
    bytesToWords(input, w);
    plotSorted(w, plot);
    if (w.size() != blockWords) {
        report("нужен блок из 256 слов");
        return std::nullopt;
    }
    const std::int32_t m = *std::min_element(w.begin(), w.end());
    if (m > largestMinimum) {
        report("минимум блока больше 11");
        return std::nullopt;
    }

    // Horner's scheme from the last word, so that w(0)'s digits lie next to m.
    SL n;
    std::array<std::int32_t, blockWords> a{};
    for (std::size_t i = blockWords; i-- > 0;) {
        const std::int32_t d = w[i] - m;
        const std::int32_t q = d / 20;
        mulSL(n, 20, d % 20);
        if (q == 0) {
            a[i] = 0;
        } else {
            a[i] = (q - 1) / 12 + 1;
            mulSL(n, 12, (q - 1) % 12);
        }
    }
    mulSL(n, 12, m);

    Bits b;
    std::int32_t cursor = 0;
    for (std::int32_t count : a) writeCode(b, count, unary, cursor);
    Vals packed;
    bitsToVals(b, packed, 8);
    Bytes output;
    valsToBytes(packed, output);
    output.insert(output.end(), n.begin(), n.end());
    return output;
}

std::optional<Bytes> ungzip3Step(Bytes& input, const Plot& plot)
{
    if (input.empty()) return damaged();  // packing never writes an empty file
    Vals vals;
    bytesToVals(input, vals);
    Bits b;
    valsToBits(vals, b, 8);
    eraseArr(vals);

    std::array<std::int32_t, blockWords> a{};
    std::int32_t cursor = 0;
    for (std::int32_t& count : a) {
        count = readCode(b, unary, cursor);
        if (count == -1) return damaged();
    }
    const std::size_t u = (static_cast<std::size_t>(cursor) + 7) / 8;
    SL n(input.begin() + static_cast<std::ptrdiff_t>(u), input.end());

    const std::int64_t m = divSL(n, 12);
    Vals v(blockWords);
    for (std::size_t i = 0; i < blockWords; ++i) {
        std::int64_t q = 0;
        if (a[i] != 0) q = 12 * (std::int64_t{a[i]} - 1) + divSL(n, 12) + 1;
        const std::int64_t word = 20 * q + divSL(n, 20) + m;
        if (word > 65535) return damaged();  // no word of a block was that large
        v[i] = static_cast<std::int32_t>(word);
    }
    plotSorted(v, plot);
    Bytes output;
    wordsToBytes(v, output);
    return output;
}

}  // namespace Module1
