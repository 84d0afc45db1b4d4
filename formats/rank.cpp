#include "formats/rank.h"

#include <algorithm>
#include <array>
#include <vector>
#include <utility>

#include "core/arrays.h"
#include "core/platform.h"
#include "longnum/modulo.h"
#include "longnum/sl.h"

namespace Module1 {
namespace {

constexpr std::int32_t values = 256;

bool isPermutation(const Vals& v)
{
    if (v.size() != values) return false;
    std::array<bool, values> seen{};
    for (std::int32_t x : v) {
        if (x < 0 || x >= values || seen[static_cast<std::size_t>(x)]) return false;
        seen[static_cast<std::size_t>(x)] = true;
    }
    return true;
}

}  // namespace

void removeVal(Vals& vals, std::int32_t v) { vals.erase(std::remove(vals.begin(), vals.end(), v), vals.end()); }

void insertVal(Vals& vals, std::int32_t v, std::int32_t index)
{
    vals.insert(vals.begin() + index, v);
}

bool gzip4Step(Source& in, Sink& out, const Plot& plot)
{
    // Every byte counts for the plot; only a file of 256 bytes can be a permutation.
    Counts counts(values);
    Bytes first;
    const std::uint64_t size = forEachChunk(in, [&](const std::uint8_t* chunk, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) ++counts[chunk[i]];
        first.insert(first.end(), chunk, chunk + std::min(n, values - std::min<std::size_t>(first.size(), values)));
    });
    if (in.failed()) return false;
    plot(counts);
    Vals v;
    bytesToVals(first, v);
    if (size != values || !isPermutation(v)) {
        report("нужна перестановка 0..255");
        return false;
    }
    SL n{0};
    for (std::int32_t i = 0; i < values - 1; ++i) {
        const std::int32_t cnt = countVals(v);
        // A permutation holds i among its cnt = 256 - i remaining values.
        const std::int32_t j = static_cast<std::int32_t>(std::find(v.begin(), v.end(), i) - v.begin());
        mulSL(n, cnt, j);
        removeVal(v, i);
    }
    out.write(n.data(), n.size());
    return true;
}

bool ungzip4Step(Source& in, Sink& out, const Plot&)
{
    // Only the rank modulo 256! counts, however long the file: an empty one is 0.
    std::vector<std::uint32_t> radices;
    for (std::uint32_t d = 1; d <= values; ++d) radices.push_back(d);
    SL n = remainderOf({}, in, radices);
    if (in.failed()) return false;
    Vals a;
    for (std::int32_t value = values - 1; value >= 0; --value) {
        const std::int32_t p = divSL(n, countVals(a) + 1);
        insertVal(a, value, p);
    }
    Bytes output;
    valsToBytes(a, output);
    out.write(output.data(), output.size());
    return true;
}

}  // namespace Module1
