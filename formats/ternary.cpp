#include "formats/ternary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace Module1 {
namespace {

constexpr std::uint64_t lowBits = 0x0101010101010101ull;

// Whether any of the eight bytes of x is above 2.
bool above2(std::uint64_t x) { return (((x & (0x7F * lowBits)) + 0x7D * lowBits) | x) & (0x80 * lowBits); }

// The codes of four input bytes of 0, 1 and 2 at once, by the bytes' two low bits side by
// side: 1 -> 1, 0 -> 01 and 2 -> 00, first bit lowest.
struct Code {
    std::uint8_t bits, count;
};

constexpr std::array<Code, 256> quadCodes = [] {
    constexpr std::uint8_t bits[4] = {0b10, 0b1, 0b00, 0};
    constexpr std::uint8_t count[4] = {2, 1, 2, 0};
    std::array<Code, 256> table{};
    for (int q = 0; q < 256; ++q) {
        int code = 0, n = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = (q >> (2 * k)) & 3;
            code |= bits[v] << n;
            n += count[v];
        }
        table[static_cast<std::size_t>(q)] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(n)};
    }
    return table;
}();

// The two low bits of each of the four bytes of x, side by side.
std::uint32_t quad(std::uint32_t x)
{
    const std::uint32_t y = x & 0x03030303u;
    return (y | y >> 6 | y >> 12 | y >> 18) & 0xFF;
}

// Bits go out least significant first: bit k of the stream is bit k mod 8 of byte k div 8.
class BitWriter {
public:
    explicit BitWriter(Output& out) : out_(out) {}
    // The output took no more: nothing else goes to it.
    bool failed() const { return failed_; }
    // Up to 32 bits at a time.
    void put(std::uint64_t bits, int count)
    {
        acc_ |= bits << used_;
        used_ += count;
        if (used_ >= 32) {
            const auto low = static_cast<std::uint32_t>(acc_);  // little-endian: the first bits are the low ones
            std::memcpy(buffer_.get() + fill_, &low, 4);
            fill_ += 4;
            acc_ >>= 32;
            used_ -= 32;
            if (fill_ == outputChunk) flush();
        }
    }
    // The last byte filled up with 0s.
    void finish()
    {
        for (; used_ > 0; used_ -= 8, acc_ >>= 8) buffer_[fill_++] = static_cast<std::uint8_t>(acc_);
        used_ = 0;
        flush();
    }

    // Codes the bytes of data eight at a time while they are 0, 1 and 2, counting the 1s
    // and the 2s; returns how many it took. The state is held in locals meanwhile: the
    // stores into the byte buffer would otherwise make the compiler reload it each time.
    std::size_t putTernary(const std::uint8_t* data, std::size_t n, std::uint64_t& ones, std::uint64_t& twos)
    {
        std::uint64_t acc = acc_;
        int used = used_;
        std::size_t fill = fill_;
        std::uint64_t o = 0, t = 0;
        // Eight bytes give at most 16 bits: with fewer than 32 waiting, two groups of eight fit
        // the accumulator before it must give out a word.
        const auto group = [&](std::uint64_t x) {
            // Each byte's bit 0 says 1, its bit 1 says 2: summed by one multiplication.
            o += ((x & lowBits) * lowBits) >> 56;
            t += (((x >> 1) & lowBits) * lowBits) >> 56;
            const Code a = quadCodes[quad(static_cast<std::uint32_t>(x))];
            const Code b = quadCodes[quad(static_cast<std::uint32_t>(x >> 32))];
            acc |= (a.bits | std::uint64_t{b.bits} << a.count) << used;
            used += a.count + b.count;
        };
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, data + i, 8);
            if (above2(x)) break;
            group(x);
            if (i + 16 <= n) {
                std::uint64_t y;
                std::memcpy(&y, data + i + 8, 8);
                if (!above2(y)) {
                    group(y);
                    i += 8;
                }
            }
            if (used >= 32) {
                const auto low = static_cast<std::uint32_t>(acc);
                std::memcpy(buffer_.get() + fill, &low, 4);
                fill += 4;
                acc >>= 32;
                used -= 32;
                if (fill == outputChunk) {
                    fill_ = fill;
                    flush();
                    fill = 0;
                }
            }
        }
        acc_ = acc;
        used_ = used;
        fill_ = fill;
        ones += o;
        twos += t;
        return i;
    }

private:
    void flush()
    {
        if (!failed_ && fill_ > 0 && !out_.write(buffer_.get(), fill_)) failed_ = true;
        fill_ = 0;
    }

    Output& out_;
    bool failed_ = false;
    std::uint64_t acc_ = 0;
    int used_ = 0;
    // Whole words, and a few bytes; what is not written yet is never read.
    const std::unique_ptr<std::uint8_t[]> buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(outputChunk + 8);
    std::size_t fill_ = 0;
};

// Packs as the bytes come, counting the values for the plot; a byte above 2 stops the
// packing there, and only the counting goes on.
class Gzip2Packer final : public Codec {
public:
    explicit Gzip2Packer(Output& out) : bits_(out) {}

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        if (status_ == Status::writeFailed) return status_;
        // Eight bytes at a time while they are 0, 1 and 2; the rest one by one.
        std::size_t i = status_ == Status::ok ? bits_.putTernary(data, n, ones_, twos_) : 0;
        plain_ += i;
        for (; i < n; ++i) {
            const std::uint8_t b = data[i];
            ++counts_[b];
            if (b > 2) status_ = Status::notTernary;
            if (status_ == Status::ok) bits_.put(b == 1 ? 1 : b == 0 ? 0b10 : 0b00, b == 1 ? 1 : 2);
        }
        if (status_ == Status::ok && bits_.failed()) status_ = Status::writeFailed;
        return status_;
    }

    Status finish() override
    {
        if (status_ != Status::ok) return status_;
        bits_.put(1, 1);  // the terminator
        bits_.finish();
        if (bits_.failed()) status_ = Status::writeFailed;
        return status_;
    }

    bool counts(Counts& counts) const override
    {
        counts = counts_;
        counts[1] += ones_;
        counts[2] += twos_;
        counts[0] += plain_ - ones_ - twos_;
        return true;
    }

private:
    BitWriter bits_;
    Counts counts_ = Counts(256);
    std::uint64_t ones_ = 0, twos_ = 0, plain_ = 0;  // of the bytes taken eight at a time
    Status status_ = Status::ok;
};

// What the bits of one input byte after its lowest 1 decode to, whatever came before:
// the values of the 1s that follow it there, and the 0s left above the highest 1.
struct ByteCodes {
    std::uint8_t lead;   // 0s below the lowest 1
    std::uint8_t trail;  // 0s above the highest 1
    std::uint8_t count;
    std::uint8_t values[13];
};

constexpr std::array<ByteCodes, 256> byteCodes = [] {
    std::array<ByteCodes, 256> table{};
    for (int b = 1; b < 256; ++b) {
        ByteCodes t{};
        int j = 0;
        while (((b >> j) & 1) == 0) ++j;
        t.lead = static_cast<std::uint8_t>(j);
        int zeros = 0;
        for (++j; j < 8; ++j) {
            if (((b >> j) & 1) == 0) {
                ++zeros;
                continue;
            }
            for (; zeros >= 2; zeros -= 2) t.values[t.count++] = 2;
            t.values[t.count++] = zeros == 1 ? 0 : 1;
            zeros = 0;
        }
        t.trail = static_cast<std::uint8_t>(zeros);
        table[static_cast<std::size_t>(b)] = t;
    }
    return table;
}();

// The same with the 0s carried in from the bytes before, when they are fewer than eight:
// everything one byte decodes to, in one piece.
struct CarriedCodes {
    std::uint8_t count;
    std::uint8_t trail;
    std::uint8_t values[22];
};

constexpr std::array<std::array<CarriedCodes, 256>, 8> carriedCodes = [] {
    std::array<std::array<CarriedCodes, 256>, 8> table{};
    for (int carried = 0; carried < 8; ++carried)
        for (int b = 1; b < 256; ++b) {
            const ByteCodes& t = byteCodes[static_cast<std::size_t>(b)];
            CarriedCodes c{};
            int zeros = carried + t.lead;
            for (; zeros >= 2; zeros -= 2) c.values[c.count++] = 2;
            c.values[c.count++] = zeros == 1 ? 0 : 1;
            for (int k = 0; k < t.count; ++k) c.values[c.count++] = t.values[k];
            c.trail = t.trail;
            table[static_cast<std::size_t>(carried)][static_cast<std::size_t>(b)] = c;
        }
    return table;
}();

// The decoded values on their way out, the last one always held back: the last value of
// a stream is its terminator.
class ValueWriter {
public:
    explicit ValueWriter(Output& out) : out_(out) {}
    bool failed() const { return failed_; }
    // Room for the values of one byte.
    std::uint8_t* reserve()
    {
        if (fill_ > outputChunk) flush();
        return buffer_.get() + fill_;
    }
    void added(std::size_t n) { fill_ += n; }
    void addTwos(std::uint64_t n)
    {
        if (n <= 8) {  // the usual few, without a call
            static constexpr std::uint8_t eight[8] = {2, 2, 2, 2, 2, 2, 2, 2};
            std::memcpy(reserve(), eight, 8);
            fill_ += static_cast<std::size_t>(n);
            return;
        }
        while (n > 0) {
            std::uint8_t* p = reserve();
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, outputChunk));
            std::memset(p, 2, k);
            fill_ += k;
            n -= k;
        }
    }
    // Whether the stream ended in its terminator, which is dropped with whatever else
    // stands last.
    bool finish()
    {
        if (fill_ == 0) return held_ && heldValue_ == 1;
        if (held_) put(&heldValue_, 1);
        put(buffer_.get(), fill_ - 1);
        return buffer_[fill_ - 1] == 1;
    }

private:
    // Everything but the last value, which stays for finish to judge.
    void flush()
    {
        if (held_) put(&heldValue_, 1);
        put(buffer_.get(), fill_ - 1);
        heldValue_ = buffer_[fill_ - 1];
        held_ = true;
        fill_ = 0;
    }

    void put(const std::uint8_t* data, std::size_t n)
    {
        if (!failed_ && n > 0 && !out_.write(data, n)) failed_ = true;
    }

    Output& out_;
    bool failed_ = false;
    const std::unique_ptr<std::uint8_t[]> buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(2 * outputChunk + 32);
    std::size_t fill_ = 0;
    std::uint8_t heldValue_ = 0;
    bool held_ = false;
};

// A code is k bits 0 and a bit 1: k = 0 is the value 1, k = 1 the value 0, and every
// pair of 0s before that is a value 2. 0s with no 1 after them give nothing.
class Gzip2Restorer final : public Codec {
public:
    explicit Gzip2Restorer(Output& out) : values_(out) {}

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        if (values_.failed()) return Status::writeFailed;
        // The count stays in a local while the bytes go: kept in a member, it would go
        // through memory at every byte.
        std::uint64_t zeros = zeros_;  // since the last 1
        const auto byte = [&](std::uint8_t b) {
            if (b == 0) {
                zeros += 8;
                return;
            }
            if (zeros < 8) {
                const CarriedCodes& c = carriedCodes[zeros][b];
                std::memcpy(values_.reserve(), c.values, sizeof c.values);
                values_.added(c.count);
                zeros = c.trail;
                return;
            }
            const ByteCodes& t = byteCodes[b];
            zeros += t.lead;
            if (zeros >= 2) values_.addTwos(zeros / 2);
            std::uint8_t* p = values_.reserve();
            *p = zeros % 2 == 0 ? 1 : 0;
            std::memcpy(p + 1, t.values, sizeof t.values);
            values_.added(1 + t.count);
            zeros = t.trail;
        };
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, data + i, 8);
            if (x == 0) {
                zeros += 64;
                continue;
            }
            for (int k = 0; k < 8; ++k) byte(static_cast<std::uint8_t>(x >> (8 * k)));
        }
        for (; i < n; ++i) byte(data[i]);
        zeros_ = zeros;
        return values_.failed() ? Status::writeFailed : Status::ok;
    }

    // A stream that ends in no terminator is damaged; the last value goes in any case.
    Status finish() override
    {
        if (values_.failed()) return Status::writeFailed;
        const bool terminated = values_.finish();
        if (values_.failed()) return Status::writeFailed;
        return terminated ? Status::ok : Status::damaged;
    }

private:
    ValueWriter values_;
    std::uint64_t zeros_ = 0;
};

}  // namespace

std::unique_ptr<Codec> newGzip2Packer(Output& out) { return std::make_unique<Gzip2Packer>(out); }
std::unique_ptr<Codec> newGzip2Restorer(Output& out) { return std::make_unique<Gzip2Restorer>(out); }

}  // namespace Module1
