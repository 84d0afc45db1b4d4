#include "formats/ternary.h"

#include <array>
#include <bit>
#include <cstring>

#include "core/platform.h"

namespace Module1 {
namespace {

// Bits go out least significant first: bit k of the stream is bit k mod 8 of byte k div 8.
class BitSink {
public:
    explicit BitSink(Sink& sink) : out_(sink) {}
    // Up to 32 bits at a time.
    void put(std::uint64_t bits, int count)
    {
        acc_ |= bits << used_;
        used_ += count;
        if (used_ >= 32) {
            std::uint8_t four[4];
            std::memcpy(four, &acc_, 4);  // little-endian: the first bits are the low ones
            for (std::uint8_t b : four) out_.put(b);
            acc_ >>= 32;
            used_ -= 32;
        }
    }
    // The last byte filled up with 0s.
    void finish()
    {
        for (; used_ > 0; used_ -= 8, acc_ >>= 8) out_.put(static_cast<std::uint8_t>(acc_));
        used_ = 0;
        out_.flush();
    }

private:
    SinkBuffer out_;
    std::uint64_t acc_ = 0;
    int used_ = 0;
};

// The codes of two input bytes at once, by their 16-bit little-endian value: 1 -> 1,
// 0 -> 01 and 2 -> 00, first bit lowest.
struct PairCode {
    std::uint8_t bits, count;
};

constexpr std::array<PairCode, 0x0203> pairCodes = [] {
    constexpr std::uint8_t bits[3] = {0b10, 0b1, 0b00};
    constexpr std::uint8_t count[3] = {2, 1, 2};
    std::array<PairCode, 0x0203> table{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            table[static_cast<std::size_t>(a | b << 8)] = {static_cast<std::uint8_t>(bits[a] | bits[b] << count[a]),
                                                          static_cast<std::uint8_t>(count[a] + count[b])};
    return table;
}();

constexpr std::uint64_t lowBits = 0x0101010101010101ull;

// Whether any of the eight bytes of x is above 2.
bool above2(std::uint64_t x) { return (((x & (0x7F * lowBits)) + 0x7D * lowBits) | x) & (0x80 * lowBits); }

}  // namespace

bool gzip2Step(Source& in, Sink& out, const Plot& plot)
{
    Counts counts(256);
    std::uint64_t ones = 0, twos = 0, plain = 0;  // of the bytes taken eight at a time
    bool valid = true;
    BitSink bits(out);
    std::uint8_t chunk[chunkSize];
    for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;) {
        std::size_t i = 0;
        // Eight bytes of 0, 1 and 2 at a time: counted by their bits, coded two by two.
        for (; valid && i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, chunk + i, 8);
            if (above2(x)) break;
            ones += static_cast<std::uint64_t>(std::popcount(x & lowBits));
            twos += static_cast<std::uint64_t>(std::popcount(x & (2 * lowBits)));
            plain += 8;
            std::uint64_t code = 0;
            int count = 0;
            for (int k = 0; k < 8; k += 2) {
                const PairCode pc = pairCodes[(x >> (8 * k)) & 0xFFFF];
                code |= std::uint64_t{pc.bits} << count;
                count += pc.count;
            }
            bits.put(code, count);
        }
        for (; i < n; ++i) {
            const std::uint8_t b = chunk[i];
            ++counts[b];
            if (b > 2) valid = false;
            if (valid) bits.put(b == 1 ? 1 : b == 0 ? 0b10 : 0b00, b == 1 ? 1 : 2);
        }
    }
    if (in.failed()) return false;
    counts[1] += ones;
    counts[2] += twos;
    counts[0] += plain - ones - twos;
    plot(counts);
    if (!valid) {
        report("0-2");
        endProgram();
    }
    bits.put(1, 1);  // the terminator
    bits.finish();
    return true;
}

namespace {

// The decoded values, one held back: the last value of a stream is its terminator.
class Values {
public:
    explicit Values(Sink& sink) : out_(sink) {}
    void add(std::uint8_t v)
    {
        if (held_) out_.put(last_);
        last_ = v;
        held_ = true;
    }
    // n values 2: the first like any value, the others straight out behind it, and the
    // last of them held back.
    void addTwos(std::uint64_t n)
    {
        if (n == 0) return;
        add(2);
        out_.fill(2, n - 1);
    }
    // Whether the stream ended in its terminator; the held-back value is dropped.
    bool finish()
    {
        out_.flush();
        return held_ && last_ == 1;
    }

private:
    SinkBuffer out_;
    std::uint8_t last_ = 0;
    bool held_ = false;
};

}  // namespace

bool ungzip2Step(Source& in, Sink& out, const Plot&)
{
    // A code is k bits 0 and a bit 1: k = 0 is the value 1, k = 1 the value 0, and every
    // pair of 0s before that is a value 2. 0s with no 1 after them give nothing.
    Values values(out);
    std::uint64_t zeros = 0;  // since the last 1
    std::uint8_t chunk[chunkSize];
    for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;) {
        std::size_t i = 0;
        const auto word = [&](std::uint64_t x, int width) {
            int at = 0;
            while (x != 0) {
                const int k = std::countr_zero(x);
                zeros += static_cast<std::uint64_t>(k);
                values.addTwos(zeros / 2);
                values.add(zeros % 2 == 0 ? 1 : 0);
                zeros = 0;
                x = k == 63 ? 0 : x >> (k + 1);
                at += k + 1;
            }
            zeros += static_cast<std::uint64_t>(width - at);
        };
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, chunk + i, 8);
            word(x, 64);
        }
        for (; i < n; ++i) word(chunk[i], 8);
    }
    if (in.failed()) return false;
    if (!values.finish()) report("архив поврежден");
    return true;
}

}  // namespace Module1
