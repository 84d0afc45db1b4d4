/*
 * Turns a permutation of the 256 byte values into one long number in mixed radix, and back. The
 * packer only gathers and counts while it is fed, and does the arithmetic at the end; the restorer
 * folds its input into a remainder as it comes and takes the digits from that at the end. The
 * digits come off in the reverse of the order they were pushed, so both loops must keep matching
 * radices.
 */
#include "formats/rank.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/holds.h"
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
        // The range test must come first, as x then indexes seen. 256 values in range with no
        // repeat leave none out.
        if (x < 0 || x >= values || seen[static_cast<std::size_t>(x)]) return false;
        seen[static_cast<std::size_t>(x)] = true;
    }
    return true;
}

}  // namespace

void removeVal(Vals& vals, std::int32_t v) { vals.erase(std::remove(vals.begin(), vals.end(), v), vals.end()); }

void insertVal(Vals& vals, std::int32_t v, std::int32_t index)
{
    assert(index >= 0 && static_cast<std::size_t>(index) <= vals.size());
    vals.insert(vals.begin() + index, v);
}

namespace {

// Every byte counts for the plot; only a file of 256 bytes can be a permutation.
class Gzip4Packer final : public Codec {
public:
    explicit Gzip4Packer(Output& out) : out_(out) {}

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i) ++counts_[data[i]];
        // Keeps the first 256 bytes at most; the inner min stops the subtraction from wrapping,
        // and size_ tells a longer input apart.
        first_.insert(first_.end(), data, data + std::min(n, values - std::min<std::size_t>(first_.size(), values)));
        size_ += n;
        return size_ > values ? Status::notAPermutation : Status::ok;
    }

    Status finish() override
    {
        Vals v;
        bytesToVals(first_, v);
        if (size_ != values || !isPermutation(v)) return Status::notAPermutation;
        SL n{0};
        // Stops at 254, since the last value left could only add digit 0 of radix 1. With three
        // values, 2 0 1 gives digit 1 of radix 3, then 1 of radix 2: n = 1 * 2 + 1 = 3.
        for (std::int32_t i = 0; i < values - 1; ++i) {
            const std::int32_t cnt = countVals(v);
            // A permutation holds i among its cnt = 256 - i remaining values.
            const std::int32_t j = static_cast<std::int32_t>(std::find(v.begin(), v.end(), i) - v.begin());
            holds(mulSL(n, cnt, j));  // i is among the cnt values left: j < cnt
            removeVal(v, i);
        }
        return writeBytes(out_, n);
    }

    bool counts(Counts& counts) const override
    {
        counts = counts_;
        return true;
    }

private:
    Output& out_;
    Counts counts_ = Counts(values);
    Bytes first_;
    std::uint64_t size_ = 0;
};

// Only the rank modulo 256! counts, however long the file: an empty one is 0.
std::vector<std::uint32_t> allRadices()
{
    std::vector<std::uint32_t> radices;
    for (std::uint32_t d = 1; d <= values; ++d) radices.push_back(d);
    return radices;
}

class Gzip4Restorer final : public Codec {
public:
    explicit Gzip4Restorer(Output& out) : out_(out) {}

    // A rank of an over-long file is reduced on that many threads.
    void setThreads(unsigned threads) override { rank_ = std::make_unique<RemainderOf>(allRadices(), threads); }

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        rank_->add(data, n);
        return Status::ok;
    }

    Status finish() override
    {
        SL n = rank_->digits();
        Vals a;
        // Greater values are placed already, so the digit is the index itself. For three values, 3
        // gives 0, 1, 1: 2, then 2 1, then 2 0 1.
        for (std::int32_t value = values - 1; value >= 0; --value) {
            const std::int32_t p = divSL(n, countVals(a) + 1);
            insertVal(a, value, p);
        }
        Bytes output;
        holds(valsToBytes(a, output));  // the values 0..255
        return writeBytes(out_, output);
    }

private:
    Output& out_;
    std::unique_ptr<RemainderOf> rank_ = std::make_unique<RemainderOf>(allRadices());
};

}  // namespace

std::unique_ptr<Codec> newGzip4Packer(Output& out) { return std::make_unique<Gzip4Packer>(out); }
std::unique_ptr<Codec> newGzip4Restorer(Output& out) { return std::make_unique<Gzip4Restorer>(out); }

}  // namespace Module1
