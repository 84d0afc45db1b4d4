#include "formats/block.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bits/codes.h"
#include "core/arrays.h"
#include "core/platform.h"
#include "longnum/modulo.h"
#include "longnum/sl.h"

namespace Module1 {
namespace {

constexpr std::size_t blockWords = 256;
constexpr std::int32_t largestMinimum = 11;  // m is stored as one radix-12 digit
constexpr std::int32_t largestCount = 273;   // the unary count of 65535 over m = 0

bool damaged()
{
    report("архив поврежден");
    return false;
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

namespace {

// The block's words, packed: the unary counts, then the long number.
Bytes packBlock(const Vals& w, std::int32_t m)
{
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

void write(Sink& out, const Bytes& bytes) { out.write(bytes.data(), bytes.size()); }

}  // namespace

bool gzip3Step(Source& in, Sink& out, const Plot& plot)
{
    // Every word counts for the plot and the minimum; only a block of 256 is stored.
    Counts counts(65536);
    Bytes first;
    std::uint32_t low = 0;
    bool haveLow = false;  // a word's low byte came last
    const std::uint64_t size = forEachChunk(in, [&](const std::uint8_t* chunk, std::size_t n) {
        const std::size_t keep = std::min(n, 2 * blockWords - std::min(first.size(), 2 * blockWords));
        first.insert(first.end(), chunk, chunk + keep);
        for (std::size_t i = 0; i < n; ++i) {
            if (haveLow)
                ++counts[low + 256u * chunk[i]];
            else
                low = chunk[i];
            haveLow = !haveLow;
        }
    });
    if (in.failed()) return false;
    if (haveLow) ++counts[low];  // an odd length ends in a zero byte
    plot(counts);
    if (size != 2 * blockWords && size != 2 * blockWords - 1) {
        report("нужен блок из 256 слов");
        return false;
    }
    Vals w;
    bytesToWords(first, w);
    const std::int32_t m = *std::min_element(w.begin(), w.end());
    if (m > largestMinimum) {
        report("минимум блока больше 11");
        return false;
    }
    write(out, packBlock(w, m));
    return true;
}

bool ungzip3Step(Source& in, Sink& out, const Plot& plot)
{
    // The unary part of a block takes at most this much: 256 codes of at most 273 bits 0.
    constexpr std::size_t longestUnary = (blockWords * (largestCount + 1) + 7) / 8;
    Bytes head(longestUnary);
    std::size_t got = 0;
    for (std::size_t n; got < head.size() && (n = in.read(head.data() + got, head.size() - got)) > 0;) got += n;
    if (in.failed()) return false;
    head.resize(got);
    if (head.empty()) return damaged();  // packing never writes an empty file
    Vals vals;
    bytesToVals(head, vals);
    Bits b;
    valsToBits(vals, b, 8);
    eraseArr(vals);

    // A longer code, or none, is no block's: its word would lie above 65535.
    std::array<std::int32_t, blockWords> a{};
    std::int32_t cursor = 0;
    for (std::int32_t& count : a) {
        count = readCode(b, unary, cursor);
        if (count == -1 || count > largestCount) return damaged();
    }
    // Only N modulo the product of the radices that are popped counts, however long the
    // file: that remainder is taken in one pass.
    std::vector<std::uint32_t> radices{12};
    for (std::int32_t count : a) {
        if (count != 0) radices.push_back(12);
        radices.push_back(20);
    }
    const std::size_t u = (static_cast<std::size_t>(cursor) + 7) / 8;
    SL n = remainderOf(Bytes(head.begin() + static_cast<std::ptrdiff_t>(u), head.end()), in, radices);
    if (in.failed()) return false;

    const std::int64_t m = divSL(n, 12);
    Vals v(blockWords);
    for (std::size_t i = 0; i < blockWords; ++i) {
        std::int64_t q = 0;
        if (a[i] != 0) q = 12 * (std::int64_t{a[i]} - 1) + divSL(n, 12) + 1;
        const std::int64_t word = 20 * q + divSL(n, 20) + m;
        if (word > 65535) return damaged();  // no word of a block was that large
        v[i] = static_cast<std::int32_t>(word);
    }
    plot(countValues(v, 65536));
    Bytes output;
    wordsToBytes(v, output);
    write(out, output);
    return true;
}

}  // namespace Module1
