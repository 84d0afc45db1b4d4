#include "formats/ternary_kernels.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "formats/ternary_lanes.h"
#include "formats/ternary_road.h"

namespace Module1 {
namespace {

// What one byte of a stream decodes to after its lowest 1 bit, whatever came before it.
struct alignas(16) ByteDecoding {
    std::uint8_t values[8];
    std::uint8_t lead;   // 0 bits below its lowest 1
    std::uint8_t trail;  // 0 bits above its highest 1
    std::uint8_t count;  // values after its lowest 1
};

constexpr std::array<ByteDecoding, 256> byteDecodings = [] {
    std::array<ByteDecoding, 256> table{};
    for (int b = 1; b < 256; ++b) {
        ByteDecoding d{};
        int j = 0;
        while (((b >> j) & 1) == 0) ++j;
        d.lead = static_cast<std::uint8_t>(j);
        int zeros = 0;
        for (++j; j < 8; ++j) {
            if (((b >> j) & 1) == 0) {
                ++zeros;
                continue;
            }
            for (; zeros >= 2; zeros -= 2) d.values[d.count++] = 2;
            d.values[d.count++] = zeros == 1 ? 0 : 1;
            zeros = 0;
        }
        d.trail = static_cast<std::uint8_t>(zeros);
        table[static_cast<std::size_t>(b)] = d;
    }
    return table;
}();

// The run of 0 bits before a 1, by its length when under 32: its pairs as 2s, and the value
// the 1 ends (0 after an odd one, else 1), in one store.
constexpr std::array<std::array<std::uint8_t, 16>, 32> runValues = [] {
    std::array<std::array<std::uint8_t, 16>, 32> table{};
    for (int z = 0; z < 32; ++z) {
        int k = 0;
        for (; k < z / 2; ++k) table[static_cast<std::size_t>(z)][static_cast<std::size_t>(k)] = 2;
        table[static_cast<std::size_t>(z)][static_cast<std::size_t>(k)] = z % 2 == 1 ? 0 : 1;
    }
    return table;
}();

// A byte at a time, by what the byte decodes to after its lowest 1; the 0 bits before
// that are the carried ones and its own below it. Eight 0 bytes are passed at once.
std::size_t restoreBytes(const std::uint8_t* data, std::size_t n, std::uint8_t* values,
                         [[maybe_unused]] std::size_t room, std::uint64_t& carried)
{
    assert(room >= 8 * n + 16);  // a value per bit, and a store of 16 past the last
    std::uint8_t* p = values;
    std::uint64_t zeros = carried;
    const auto byte = [&](std::uint8_t b) {
        if (b == 0) {
            zeros += 8;
            return;
        }
        const ByteDecoding& d = byteDecodings[static_cast<std::size_t>(b)];
        zeros += d.lead;
        if (zeros < 32) {
            std::memcpy(p, runValues[static_cast<std::size_t>(zeros)].data(), 16);
            p += (zeros >> 1) + 1;
        } else {
            const auto twos = static_cast<std::size_t>(zeros >> 1);  // below the room, a size_t
            std::memset(p, 2, twos);
            p += twos;
            *p++ = static_cast<std::uint8_t>(~zeros & 1);  // an odd 0 before the 1 makes a 0, else the 1 is a 1
        }
        std::memcpy(p, d.values, 8);
        p += d.count;
        zeros = d.trail;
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
    carried = zeros;
    return static_cast<std::size_t>(p - values);
}

}  // namespace

bool anyAbove2(const std::uint8_t* data, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, data + i, 8);
        if (above2(x)) return true;
    }
    for (; i < n; ++i)
        if (data[i] > 2) return true;
    return false;
}

ValueCount joined(const ValueCount& a, const ValueCount& b)
{
    if (!a.hasOne) {
        ValueCount c = b;
        c.lead = a.lead + b.lead;
        if (b.hasOne) c.values = b.values + c.lead / 2 - b.lead / 2;
        return c;
    }
    ValueCount c = a;
    if (!b.hasOne) {
        c.trail = a.trail + b.lead;
        return c;
    }
    c.values = a.values + b.values + (a.trail + b.lead) / 2 - b.lead / 2;
    c.trail = b.trail;
    return c;
}

// n values code into at most 2 n bits, (2 n + 63) / 64 words. Three more: the tail's bits
// may carry those codes across one more word's end, put stores the word it fills before
// that word is complete, and one is spare.
void BitRun::reserveFor(std::size_t n)
{
    const std::size_t need = full + (2 * n + 63) / 64 + 3;
    if (need <= capacity) return;
    std::unique_ptr<std::uint64_t[]> grown(new std::uint64_t[need]);  // left unset: put writes it
    if (full > 0) std::memcpy(grown.get(), words.get(), full * sizeof(std::uint64_t));
    words = std::move(grown);
    capacity = need;
}

// Chosen once. On x86-64 AVX2's road where the processor has it, but its packing by BMI2's
// pdep and pext only where they are quick: they are microcode on the first two Zen
// generations, slower than the portable tables. Without AVX2 the portable packing, and the
// count by SSE2's vectors. Elsewhere (WebAssembly) the compiler's vectors are the fastest.
const TernaryRoad& ternaryBestRoad()
{
#if defined(__x86_64__)
    static const TernaryRoad best = [] {
        const TernaryRoad* avx2 = ternaryAvx2Road();
        if (avx2 == nullptr) return TernaryRoad{"portable, counted by vectors", ternaryPortableRoad.pack, ternaryWideRoad.count};
        if (__builtin_cpu_is("znver1") || __builtin_cpu_is("znver2"))
            return TernaryRoad{"avx2, packed by tables", ternaryPortableRoad.pack, avx2->count};
        return *avx2;
    }();
    return best;
#else
    return ternaryWideRoad;
#endif
}

RestoreRun restoreRun() { return restoreBytes; }

}  // namespace Module1
