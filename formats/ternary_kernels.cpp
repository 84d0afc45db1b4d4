#include "formats/ternary_kernels.h"
#include "formats/test_switches.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <atomic>
#include <cassert>
#include <bit>
#include <cstring>

namespace Module1 {
namespace {

constexpr std::uint64_t lowBits = 0x0101010101010101ull;

// Whether any of the eight bytes of x is above 2. Per byte b: (b & 0x7F) + 0x7D carries
// into the top bit exactly when b & 0x7F >= 3, and can carry no further (0x7F + 0x7D <
// 0x100); or-ing b itself adds the bytes of 128 and more. So the top bit of a byte ends
// up set exactly when b > 2.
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

#if defined(__x86_64__)
// Thirty-two bytes at a time: each byte gives two bits, "is 1" and "is 0", side by side,
// and the second is dropped where the first is set: 1 -> 1, 0 -> 01, 2 -> 00.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t packFast(const std::uint8_t* data, std::size_t n, BitRun& out,
                                                                     std::uint64_t& ones, std::uint64_t& twos)
{
    constexpr std::uint64_t first = 0x5555555555555555ull, second = 0xAAAAAAAAAAAAAAAAull;
    BitRun run = std::move(out);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1), two = _mm256_set1_epi8(2);
    std::uint64_t o = 0, z = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i over = _mm256_subs_epu8(v, two);  // not 0 where a byte is above 2
        if (!_mm256_testz_si256(over, over)) break;
        const auto isOne = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, one)));
        const auto isZero = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
        const std::uint64_t both = _pdep_u64(isOne, first) | _pdep_u64(isZero, second);
        const std::uint64_t kept = first | _pdep_u64(~isOne, second);
        const int c1 = std::popcount(isOne);
        o += static_cast<std::uint64_t>(c1);
        z += static_cast<std::uint64_t>(std::popcount(isZero));
        run.put(_pext_u64(both, kept), 64 - c1);
    }
    out = std::move(run);
    ones += o;
    twos += i - o - z;
    return i + packPortable(data + i, n - i, out, ones, twos);
}
#else
// Elsewhere (WebAssembly) the compiler's vectors are the fastest road.
constexpr PackRun packFast = packWide;
#endif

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

// The fastest road of this processor; the portable one where nothing beats it.
PackRun fastestPackRun()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    // pdep and pext are microcode on the first two Zen generations: slower than the table.
    const bool fast = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
                      !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
    return fast ? packFast : packPortable;
#else
    return packFast;
#endif
}

// Chosen once, at the first call.
PackRun bestPackRun()
{
    static const PackRun best = fastestPackRun();
    return best;
}

std::atomic<TernaryRoad> roadInUse{TernaryRoad::best};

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

namespace {

// A run of z 0 bits and its 1 make z / 2 + 1 values: one for the 1, and one for every
// second 0 of the run. Marking those 0s, 64 bits at a time, the values are the bits of
// the word and its marks. A run's bits are found by a carry: the run added to a 1 at its
// start carries through it; the runs that start at even places and those at odd ones are
// found apart, and have their marks at the places of the other parity. A run that goes
// on past a word's end goes on in the next, from bit 0, as its start's parity.
struct Marks {
    std::uint64_t values = 0;  // with the marks of the last run, which has no 1 yet
    std::uint64_t any = 0;
    std::uint64_t oddGoesOn = 0;  // 1: a run from before, started at an odd place, goes on

    // valid: the word's bits that are the stream's, all but in its last word.
    void word(std::uint64_t w, std::uint64_t valid = ~std::uint64_t{0})
    {
        constexpr std::uint64_t even = 0x5555555555555555u;
        const std::uint64_t z = ~w;
        const std::uint64_t starts = z & ~(z << 1);
        const std::uint64_t evens = starts & (even ^ oddGoesOn), odds = starts & ~evens;
        std::uint64_t fromOdd;
        oddGoesOn = __builtin_add_overflow(z, odds, &fromOdd) ? 1 : 0;
        fromOdd = z & ~fromOdd;
        const std::uint64_t fromEven = z & ~(z + evens);
        values += static_cast<std::uint64_t>(__builtin_popcountll((w | (fromEven & ~even) | (fromOdd & even)) & valid));
        any |= w;
    }

    // The count of the n bytes whose words these were.
    ValueCount count(const std::uint8_t* data, std::size_t n) const
    {
        ValueCount c;
        c.hasOne = any != 0;
        if (!c.hasOne) {
            c.lead = 8 * static_cast<std::uint64_t>(n);
            return c;
        }
        std::size_t first = 0, last = n - 1;
        while (data[first] == 0) ++first;
        while (data[last] == 0) --last;
        c.lead = 8 * static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(__builtin_ctz(data[first]));
        c.trail = 8 * static_cast<std::uint64_t>(n - 1 - last) + static_cast<std::uint64_t>(__builtin_clz(data[last]) - 24);
        c.values = values - c.trail / 2;
        return c;
    }
};

std::uint64_t wordAt(const std::uint8_t* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

using CountRun = ValueCount (*)(const std::uint8_t* data, std::size_t n);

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

// Eight stretches side by side, a word of each in one of two vectors, each stretch
// carrying its own run into its next word; then the tail by the portable road. The marks'
// bits are counted into bytes of the vectors, which hold 31 words' counts before they are
// summed.
// Inlined into each road, which compiles it for its own processor.
[[gnu::always_inline]] inline ValueCount countInVectors(const std::uint8_t* data, std::size_t n)
{
    using Words = std::uint64_t __attribute__((vector_size(32)));
    constexpr std::size_t lanes = 8;
    constexpr std::uint64_t even = 0x5555555555555555u, pairs = 0x3333333333333333u, nibbles = 0x0f0f0f0f0f0f0f0fu;
    const std::size_t each = n / 8 / lanes * 8;
    const std::uint8_t* at[lanes];
    for (std::size_t k = 0; k < lanes; ++k) at[k] = data + k * each;
    struct Lanes {
        Words oddGoesOn = {0, 0, 0, 0}, any = {0, 0, 0, 0}, bytes = {0, 0, 0, 0};
        std::uint64_t values[4] = {};

        [[gnu::always_inline]] void word(const Words& w)
        {
            const Words z = ~w;
            const Words starts = z & ~(z << 1);
            const Words evens = starts & (even ^ oddGoesOn), odds = starts & ~evens;
            const Words sumOdd = z + odds;
            oddGoesOn = (sumOdd < z) & 1;  // carried out of the word
            const Words fromOdd = z & ~sumOdd, fromEven = z & ~(z + evens);
            Words m = w | (fromEven & ~even) | (fromOdd & even);
            m = m - ((m >> 1) & even);
            m = (m & pairs) + ((m >> 2) & pairs);
            bytes += (m + (m >> 4)) & nibbles;
            any |= w;
        }
        [[gnu::always_inline]] void sum()
        {
            Words x = (bytes & 0x00ff00ff00ff00ffu) + ((bytes >> 8) & 0x00ff00ff00ff00ffu);
            x = (x & 0x0000ffff0000ffffu) + ((x >> 16) & 0x0000ffff0000ffffu);
            x = (x & 0x00000000ffffffffu) + (x >> 32);
            for (std::size_t k = 0; k < 4; ++k) values[k] += x[k];
            bytes = Words{0, 0, 0, 0};
        }
    } low, high;
    for (std::size_t i = 0, counted = 0; i < each; i += 8) {
        low.word(Words{wordAt(at[0] + i), wordAt(at[1] + i), wordAt(at[2] + i), wordAt(at[3] + i)});
        high.word(Words{wordAt(at[4] + i), wordAt(at[5] + i), wordAt(at[6] + i), wordAt(at[7] + i)});
        if (++counted == 31) {
            low.sum();
            high.sum();
            counted = 0;
        }
    }
    low.sum();
    high.sum();
    Marks runs[lanes];
    for (std::size_t k = 0; k < lanes; ++k) {
        const Lanes& four = k < 4 ? low : high;
        runs[k].values = four.values[k % 4];
        runs[k].any = four.any[k % 4];
    }
    const std::size_t tail = lanes * each;
    ValueCount c = countPortable(data + tail, n - tail);
    for (std::size_t k = lanes; k-- > 0;) c = joined(runs[k].count(at[k], each), c);
    return c;
}

ValueCount countWide(const std::uint8_t* data, std::size_t n) { return countInVectors(data, n); }

#if defined(__x86_64__)
// AVX2's 256 bits a step, and its own count of bits for the tail: nearly twice as fast.
__attribute__((target("avx2,popcnt"))) ValueCount countAvx2(const std::uint8_t* data, std::size_t n)
{
    return countInVectors(data, n);
}
#endif

// Chosen once, at the first call.
CountRun bestCountRun()
{
#if defined(__x86_64__)
    static const CountRun best = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? countAvx2 : countWide;
    }();
    return best;
#else
    return countWide;
#endif
}

}  // namespace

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

PackRun packRun()
{
    switch (roadInUse.load(std::memory_order_relaxed)) {
    case TernaryRoad::portable: return packPortable;
    case TernaryRoad::wide: return packWide;
    case TernaryRoad::best: break;
    }
    return bestPackRun();
}

ValueCount countValues(const std::uint8_t* data, std::size_t n)
{
    switch (roadInUse.load(std::memory_order_relaxed)) {
    case TernaryRoad::portable: return countPortable(data, n);
    case TernaryRoad::wide: return countWide(data, n);
    case TernaryRoad::best: break;
    }
    return bestCountRun()(data, n);
}

// One road restores: tables of bytes, which every processor runs as fast as any other way.
RestoreRun restoreRun() { return restoreBytes; }

// The switches of the tests (tests/support/switches.h).
void useTernaryRoad(TernaryRoad road) { roadInUse.store(road, std::memory_order_relaxed); }
bool bestTernaryRoadIsPortable() { return bestPackRun() == packPortable; }

}  // namespace Module1
