// The portable road of ".gz2"'s kernels, and the road by the compiler's vectors.
#include <array>
#include <bit>
#include <cstring>

#include "formats/ternary_lanes.h"
#include "formats/ternary_road.h"

namespace Module1 {
namespace {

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

}  // namespace

// Eight bytes at a time by table, the rest one by one. The run's state stays in locals
// meanwhile: kept in memory, it would be stored and loaded again at every group.
std::size_t packPortable(const std::uint8_t* data, std::size_t n, BitRun& out, std::uint64_t& ones, std::uint64_t& twos)
{
    BitRun run = std::move(out);
    std::uint64_t o = 0, t = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, data + i, 8);
        if (above2(x)) break;
        // Each byte's bit 0 says 1, its bit 1 says 2: summed by one multiplication.
        o += ((x & lowBits) * lowBits) >> 56;
        t += (((x >> 1) & lowBits) * lowBits) >> 56;
        const Code a = quadCodes[quad(static_cast<std::uint32_t>(x))];
        const Code b = quadCodes[quad(static_cast<std::uint32_t>(x >> 32))];
        run.put(a.bits | std::uint64_t{b.bits} << a.count, a.count + b.count);
    }
    for (; i < n && data[i] <= 2; ++i) {
        const std::uint8_t v = data[i];
        o += v == 1;
        t += v == 2;
        run.put(v == 1 ? 1 : v == 0 ? 0b10 : 0b00, v == 1 ? 1 : 2);
    }
    out = std::move(run);
    ones += o;
    twos += t;
    return i;
}

// Word by word, the road that the others are held to.
ValueCount countPortable(const std::uint8_t* data, std::size_t n)
{
    Marks runs;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) runs.word(wordAt(data + i));
    if (i < n) {
        std::uint64_t w = 0;
        std::memcpy(&w, data + i, n - i);
        runs.word(w, (std::uint64_t{1} << (8 * (n - i))) - 1);
    }
    return runs.count(data, n);
}

namespace {

// Sixteen bytes at a time, by the compiler's own vectors (SIMD128 in WebAssembly, SSE2 on
// x86-64): the bytes' quads of two-bit values side by side in four lanes at once, their
// four codes from the table joined into one put. The counts come from the codes: of the
// 32 bits that 16 values would take at two each, a 1 saves one, and the codes of 1 and 0
// hold one set bit each, those of 2 none.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Halves2 = std::uint64_t __attribute__((vector_size(16)));

std::size_t packWide(const std::uint8_t* data, std::size_t n, BitRun& out, std::uint64_t& ones, std::uint64_t& twos)
{
    BitRun run = std::move(out);
    std::uint64_t bits = 0, set = 0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Bytes16 v;
        std::memcpy(&v, data + i, 16);
        Halves2 over;
        const auto above = v > 2;
        std::memcpy(&over, &above, 16);
        if ((over[0] | over[1]) != 0) break;
        Words4 w;
        std::memcpy(&w, &v, 16);
        w &= 0x03030303u;
        const Words4 q = (w | w >> 6 | w >> 12 | w >> 18) & 0xFFu;
        const Code a = quadCodes[q[0]], b = quadCodes[q[1]], c = quadCodes[q[2]], d = quadCodes[q[3]];
        const int ab = a.count + b.count, abc = ab + c.count;
        const std::uint64_t code = a.bits | std::uint64_t{b.bits} << a.count | std::uint64_t{c.bits} << ab |
                                   std::uint64_t{d.bits} << abc;
        const int count = abc + d.count;
        bits += static_cast<std::uint64_t>(count);
        set += static_cast<std::uint64_t>(std::popcount(code));
        run.put(code, count);
    }
    out = std::move(run);
    ones += 2 * i - bits;
    twos += i - set;
    return i + packPortable(data + i, n - i, out, ones, twos);
}

ValueCount countWide(const std::uint8_t* data, std::size_t n) { return countInVectors(data, n); }

}  // namespace

const TernaryRoad ternaryPortableRoad{"portable", packPortable, countPortable};
const TernaryRoad ternaryWideRoad{"vectors", packWide, countWide};

}  // namespace Module1
