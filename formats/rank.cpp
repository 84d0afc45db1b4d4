#include "formats/rank.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/arrays.h"
#include "core/platform.h"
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

std::optional<Bytes> gzip4Step(Bytes& input, const Plot& plot)
{
    Vals v;
    bytesToVals(input, v);
    plotSorted(v, plot);
    if (!isPermutation(v)) {
        report("нужна перестановка 0..255");
        return std::nullopt;
    }
    SL n{0};
    for (std::int32_t i = 0; i < values - 1; ++i) {
        const std::int32_t cnt = countVals(v);
        // A permutation holds i among its cnt = 256 - i remaining values.
        const std::int32_t j = static_cast<std::int32_t>(std::find(v.begin(), v.end(), i) - v.begin());
        mulSL(n, cnt, j);
        removeVal(v, i);
    }
    return n;
}

std::optional<Bytes> ungzip4Step(Bytes& input, const Plot&)
{
    SL n = std::move(input);  // an empty file is the rank 0
    Vals a;
    for (std::int32_t value = values - 1; value >= 0; --value) {
        const std::int32_t p = divSL(n, countVals(a) + 1);
        insertVal(a, value, p);
    }
    Bytes output;
    valsToBytes(a, output);
    return output;
}

}  // namespace Module1
