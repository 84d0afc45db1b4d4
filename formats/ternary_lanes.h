#pragma once
// What the roads of ternary_road.h share: the portable kernels, which the fast ones finish
// their tails by, and the count by vectors, which each road compiles for its processor.
#include <cstring>

#include "formats/ternary_kernels.h"

namespace Module1 {

inline constexpr std::uint64_t lowBits = 0x0101010101010101ull;

// Whether any of the eight bytes of x is above 2. Per byte b: (b & 0x7F) + 0x7D carries
// into the top bit exactly when b & 0x7F >= 3, and can carry no further (0x7F + 0x7D <
// 0x100); or-ing b itself adds the bytes of 128 and more. So the top bit of a byte ends
// up set exactly when b > 2.
inline bool above2(std::uint64_t x) { return (((x & (0x7F * lowBits)) + 0x7D * lowBits) | x) & (0x80 * lowBits); }

std::size_t packPortable(const std::uint8_t* data, std::size_t n, BitRun& out, std::uint64_t& ones, std::uint64_t& twos);
ValueCount countPortable(const std::uint8_t* data, std::size_t n);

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

inline std::uint64_t wordAt(const std::uint8_t* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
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

}  // namespace Module1
