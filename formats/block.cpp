#include "formats/block.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "bits/codes.h"
#include "core/arrays.h"
#include "core/holds.h"
#include "longnum/modulo.h"
#include "longnum/sl.h"

namespace Module1 {
namespace {

// Each word above the minimum m is d = w - m = 20 q + r: r a digit of radix 20, and q,
// when it is not 0, a unary count a = (q - 1) / 12 + 1 and a digit (q - 1) % 12 of radix
// 12; m itself is one more digit of radix 12.
constexpr std::int32_t lowRadix = 20;
constexpr std::int32_t highRadix = 12;
constexpr std::int32_t largestMinimum = highRadix - 1;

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
        const std::int32_t q = d / lowRadix;
        holds(mulSL(n, lowRadix, d % lowRadix));  // d >= 0: m is the minimum
        if (q == 0) {
            a[i] = 0;
        } else {
            a[i] = (q - 1) / highRadix + 1;
            holds(mulSL(n, highRadix, (q - 1) % highRadix));
        }
    }
    holds(mulSL(n, highRadix, m));  // m <= largestMinimum, checked by the caller

    Bits b;
    std::int32_t cursor = 0;
    for (std::int32_t count : a) holds(writeCode(b, count, unary, cursor));  // counts are >= 0
    Vals packed;
    holds(bitsToVals(b, packed, 8));
    Bytes output;
    holds(valsToBytes(packed, output));  // values of 8 bits
    output.insert(output.end(), n.begin(), n.end());
    return output;
}

// Every word counts for the plot and the minimum; only a block of 256 is stored.
class Gzip3Packer final : public Codec {
public:
    explicit Gzip3Packer(Output& out) : out_(out) {}

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        const std::size_t keep = std::min(n, 2 * blockWords - std::min(first_.size(), 2 * blockWords));
        first_.insert(first_.end(), data, data + keep);
        for (std::size_t i = 0; i < n; ++i) {
            if (haveLow_)
                ++counts_[low_ + 256u * data[i]];
            else
                low_ = data[i];
            haveLow_ = !haveLow_;
        }
        size_ += n;
        return size_ > 2 * blockWords ? Status::notABlock : Status::ok;
    }

    Status finish() override
    {
        if (haveLow_) ++counts_[low_];  // an odd length ends in a zero byte
        haveLow_ = false;
        if (size_ != 2 * blockWords && size_ != 2 * blockWords - 1) return Status::notABlock;
        Vals w;
        bytesToWords(first_, w);
        const std::int32_t m = *std::min_element(w.begin(), w.end());
        if (m > largestMinimum) return Status::blockMinimum;
        return writeBytes(out_, packBlock(w, m));
    }

    bool counts(Counts& counts) const override
    {
        counts = counts_;
        return true;
    }

private:
    Output& out_;
    Counts counts_ = Counts(65536);
    Bytes first_;
    std::uint64_t size_ = 0;
    std::uint32_t low_ = 0;
    bool haveLow_ = false;  // a word's low byte came last
};

// Restores from a file of any length in one pass: the unary codes from its head, and
// the long number modulo the product of the radices that are popped.
class Gzip3Restorer final : public Codec {
public:
    explicit Gzip3Restorer(Output& out) : out_(out) {}

    // The long number of an over-long file is reduced on that many threads.
    void setThreads(unsigned threads) override { threads_ = threads; }

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        if (status_ != Status::ok) return status_;
        if (!rest_) {
            const std::size_t take = std::min(n, longestUnary - head_.size());
            head_.insert(head_.end(), data, data + take);
            data += take;
            n -= take;
            if (head_.size() < longestUnary) return Status::ok;
            status_ = readCounts();
            if (status_ != Status::ok) return status_;
        }
        rest_->add(data, n);
        return Status::ok;
    }

    Status finish() override
    {
        if (status_ == Status::ok && !rest_) status_ = readCounts();
        if (status_ != Status::ok) return status_;
        SL n = rest_->digits();
        const std::int64_t m = divSL(n, highRadix);
        Vals v(blockWords);
        for (std::size_t i = 0; i < blockWords; ++i) {
            std::int64_t q = 0;
            if (a_[i] != 0) q = highRadix * (std::int64_t{a_[i]} - 1) + divSL(n, highRadix) + 1;
            const std::int64_t word = lowRadix * q + divSL(n, lowRadix) + m;
            if (word > 65535) return status_ = Status::damaged;  // no word of a block was that large
            v[i] = static_cast<std::int32_t>(word);
        }
        for (std::int32_t word : v) ++counts_[static_cast<std::size_t>(word)];
        Bytes output;
        wordsToBytes(v, output);
        return status_ = writeBytes(out_, output);
    }

    // The restored words, once they are known.
    bool counts(Counts& counts) const override
    {
        counts = counts_;
        return true;
    }

private:
    // The 256 unary counts from the head; the bytes after them begin the long number.
    Status readCounts()
    {
        if (head_.empty()) return Status::damaged;  // packing never writes an empty file
        Vals vals;
        bytesToVals(head_, vals);
        Bits b;
        valsToBits(vals, b, 8);
        eraseArr(vals);
        // A longer code, or none, is no block's: its word would lie above 65535.
        std::int32_t cursor = 0;
        for (std::int32_t& count : a_) {
            count = readCode(b, unary, cursor);
            if (count == -1 || count > largestCount) return Status::damaged;
        }
        // Only N modulo the product of the radices that are popped counts, however long
        // the file.
        std::vector<std::uint32_t> radices{highRadix};
        for (std::int32_t count : a_) {
            if (count != 0) radices.push_back(highRadix);
            radices.push_back(lowRadix);
        }
        rest_ = std::make_unique<RemainderOf>(radices, threads_);
        const std::size_t u = (static_cast<std::size_t>(cursor) + 7) / 8;
        rest_->add(head_.data() + u, head_.size() - u);
        eraseArr(head_);
        return Status::ok;
    }

    Output& out_;
    Bytes head_;
    std::array<std::int32_t, blockWords> a_{};
    std::unique_ptr<RemainderOf> rest_;
    unsigned threads_ = 1;
    Counts counts_ = Counts(65536);
    Status status_ = Status::ok;
};

}  // namespace

std::unique_ptr<Codec> newGzip3Packer(Output& out) { return std::make_unique<Gzip3Packer>(out); }
std::unique_ptr<Codec> newGzip3Restorer(Output& out) { return std::make_unique<Gzip3Restorer>(out); }

}  // namespace Module1
