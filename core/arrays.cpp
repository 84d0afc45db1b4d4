#include "core/arrays.h"

#include <algorithm>
#include <utility>

#include "core/platform.h"

namespace Module1 {

std::int32_t countBytes(const Bytes& bytes) { return static_cast<std::int32_t>(bytes.size()); }

std::int32_t countVals(const Vals& vals) { return static_cast<std::int32_t>(vals.size()); }

std::int32_t maxVal(const Vals& vals)
{
    if (vals.empty()) return 0;
    std::int32_t largest = vals[0];
    for (std::int32_t v : vals)
        if (v > largest) largest = v;
    return largest;
}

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

namespace {

// Values of bytes and 16-bit words span at most this many: counting them is linear
// and gives exactly the array that the comparison sort gives.
constexpr std::int64_t countingRange = 65536;

bool countingSort(Vals& vals)
{
    const auto [lo, hi] = std::minmax_element(vals.begin(), vals.end());
    const std::int32_t least = *lo;
    const std::int64_t span = std::int64_t{*hi} - least + 1;
    if (span > countingRange) return false;
    std::vector<std::uint32_t> count(static_cast<std::size_t>(span));
    for (std::int32_t v : vals) ++count[static_cast<std::size_t>(v - least)];
    auto out = vals.begin();
    for (std::size_t k = 0; k < count.size(); ++k)
        out = std::fill_n(out, count[k], static_cast<std::int32_t>(least + static_cast<std::int64_t>(k)));
    return true;
}

// The middle of lo..hi as a fraction, a half rounded to the even neighbour.
std::int32_t middle(std::int32_t lo, std::int32_t hi)
{
    const std::int64_t sum = std::int64_t{lo} + hi;
    std::int64_t m = sum >> 1;
    if ((sum & 1) != 0 && (m & 1) != 0) ++m;
    return static_cast<std::int32_t>(m);
}

}  // namespace

void sortVals(Vals& vals)
{
    if (vals.size() > 1 && countingSort(vals)) return;
    quickSort(vals, 0, countVals(vals) - 1);
}

void quickSort(Vals& vals, std::int32_t lo, std::int32_t hi)
{
    // The two stretches left after a partition are disjoint, so sorting the smaller one
    // by recursion and the larger one by the loop gives the same array with a stack
    // depth that stays logarithmic.
    while (lo < hi) {
        const std::int32_t p = vals[static_cast<std::size_t>(middle(lo, hi))];
        std::int32_t i = lo;
        std::int32_t j = hi;
        while (i <= j) {
            while (vals[i] < p && i < hi) ++i;
            while (vals[j] > p && j > lo) --j;
            if (i > j) break;
            std::swap(vals[i], vals[j]);
            ++i;
            --j;
        }
        if (std::int64_t{j} - lo < std::int64_t{hi} - i) {
            if (lo < j) quickSort(vals, lo, j);
            lo = i;
        } else {
            if (i < hi) quickSort(vals, i, hi);
            hi = j;
        }
    }
}

void eraseArr(Bytes& bytes) { Bytes().swap(bytes); }

void eraseArr(Vals& vals) { Vals().swap(vals); }

}  // namespace Module1
