/*
 * Turns numbers into bits, held one per element, and back, in two ways. writeCode and readCode
 * handle single codes of mixed kinds at a cursor; nothing in the bits marks a code's kind, so the
 * reader must pass the same selectors in the same order as the writer. The other pair converts
 * whole arrays at one fixed width and needs no cursor.
 */
#include "bits/codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>


namespace Module1 {
namespace {

// Bit j of x, for any j: bits above the 64th are 0.
std::uint8_t bitOf(std::uint64_t x, int j) { return static_cast<std::uint8_t>(j < 64 ? (x >> j) & 1u : 0u); }

// The largest value of w bits.
std::int64_t widthMax(int w) { return w >= 63 ? INT64_MAX : (std::int64_t{1} << w) - 1; }

}  // namespace

bool writeCode(Bits& bits, std::int32_t v, std::uint8_t sel, std::int32_t& cursor)
{
    bool sound = v >= 0;
    if (sel == 0) return sound;
    const std::size_t at = static_cast<std::size_t>(cursor);
    if (sel == unary) {
        if (v < 0) return false;  // no count of negative length
        const std::size_t end = at + static_cast<std::size_t>(v) + 1;
        // Elements pushed below are already 0, so only those that stood before need clearing; old
        // marks where they end. At cursor 0 of an empty string, v = 3 gives 0, 0, 0, 1 and cursor
        // 4.
        const std::size_t old = bits.size();
        while (bits.size() < end) bits.push_back(0);  // one or two bits, mostly: no resize call
        if (at < old) std::fill(bits.begin() + static_cast<std::ptrdiff_t>(at),
                                bits.begin() + static_cast<std::ptrdiff_t>(std::min(old, end - 1)), 0);
        bits[end - 1] = 1;
        cursor = static_cast<std::int32_t>(end);
        return true;
    }
    const int w = sel;
    sound = sound && v <= widthMax(w) && w <= 16;
    // Growth counts from the old end, not from the cursor.
    // (A cursor past the end is outside the contract; it still gets room for its code.)
    const std::size_t width = sel;
    // With 10 elements, cursor 8 and width 4 the string grows to 14 while the cursor stops at 12,
    // which leaves two 0s after the code.
    if (at + width > bits.size()) bits.resize(std::max(bits.size(), at) + width);
    // Widened before llabs, so that the lowest 32-bit value has a magnitude too.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(std::int64_t{v}));
    for (int j = 0; j < w; ++j) bits[at + static_cast<std::size_t>(j)] = bitOf(magnitude, j);
    cursor += w;
    return sound;
}

std::int32_t readCode(const Bits& bits, std::uint8_t sel, std::int32_t& cursor)
{
    if (sel == 0) return 0;
    const std::size_t at = static_cast<std::size_t>(cursor);
    if (sel == unary) {
        if (at >= bits.size()) return -1;
        // The search relies on elements being exactly 0 or 1. For 0, 0, 1 from cursor 0, k is 2:
        // the result is 2 and the cursor 3.
        const void* one = std::memchr(bits.data() + at, 1, bits.size() - at);
        if (one == nullptr) {
            cursor = static_cast<std::int32_t>(bits.size());
            return -1;
        }
        const std::size_t k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - bits.data());
        cursor = static_cast<std::int32_t>(k + 1);
        return static_cast<std::int32_t>(k - at);
    }
    const int w = sel;
    std::uint64_t value = 0;
    for (int j = 0; j < w && at + static_cast<std::size_t>(j) < bits.size(); ++j)
        if (j < 64) value |= std::uint64_t{bits[at + static_cast<std::size_t>(j)]} << j;
    // Moves by the full width even when the string ended early and the missing bits counted as 0,
    // so the cursor can pass the end.
    cursor += w;
    return static_cast<std::int32_t>(value);
}

bool valsToBits(const Vals& vals, Bits& bits, std::uint8_t w)
{
    const std::int64_t max = widthMax(w);
    if (w == 0) return false;
    bool sound = true;
    bits.assign(vals.size() * w, 0);
    std::uint8_t* out = bits.data();
    for (std::int32_t v : vals) {
        sound = sound && v <= max;
        const std::uint64_t u = static_cast<std::uint32_t>(v);
        for (int j = 0; j < w; ++j) *out++ = bitOf(u, j);
    }
    return sound;
}

bool bitsToVals(const Bits& bits, Vals& vals, std::uint8_t w)
{
    if (w == 0) return false;
    const std::size_t n = bits.size();
    // Rounded up: 10 bits at w = 4 make 3 values, the last from 2 bits.
    const std::size_t count = (n + w - 1) / w;
    vals.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t value = 0;
        const std::size_t first = i * w;
        const std::size_t last = std::min<std::size_t>(first + w, n);  // bits past the end count as 0
        for (std::size_t k = first; k < last; ++k)
            if (k - first < 64) value |= std::uint64_t{bits[k]} << (k - first);
        vals[i] = static_cast<std::int32_t>(value);
    }
    return true;
}

}  // namespace Module1
