#include "longnum/factorial.h"

#include <cstring>
#include <vector>

#include "longnum/sl.h"

namespace Module1 {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Factors are folded into one base while the product stays within the safe base range.
constexpr std::int64_t foldLimit = std::int64_t{1} << 23;

SL factorialSL(std::int32_t n)
{
    SL f{1};
    std::int64_t base = 1;
    for (std::int64_t m = 2; m <= n; ++m) {
        if (base * m > foldLimit) {
            mulSL(f, static_cast<std::int32_t>(base), 0);
            base = 1;
        }
        base *= m;
    }
    if (base > 1) mulSL(f, static_cast<std::int32_t>(base), 0);
    return f;
}

// Nineteen decimal digits at a time: 10^19 is the largest power of ten below 2^64, and
// its top bit is set, as the division by an invariant normalised divisor needs
// (Moller and Granlund, "Improved division by invariant integers", 2011).
constexpr u64 chunk = 10000000000000000000ull;
constexpr int chunkDigits = 19;
constexpr u64 chunkInverse = static_cast<u64>(~u128{0} / chunk);  // floor((2^128 - 1) / d) - 2^64

// (hi * 2^64 + lo) div chunk and mod chunk, for hi < chunk.
inline u64 divideChunk(u64 hi, u64 lo, u64& r)
{
    u128 q = static_cast<u128>(chunkInverse) * hi;
    q += (static_cast<u128>(hi + 1) << 64) | lo;
    u64 q1 = static_cast<u64>(q >> 64);
    const u64 q0 = static_cast<u64>(q);
    r = lo - q1 * chunk;
    if (r > q0) {
        --q1;
        r += chunk;
    }
    if (r >= chunk) {
        ++q1;
        r -= chunk;
    }
    return q1;
}

// The digits of a number, by repeated division by 10^19 of its 64-bit limbs. Each pass
// gives the next 19 digits from the low end, exactly as nineteen divisions by 10 would.
std::string decimalText(const SL& num)
{
    std::vector<u64> limbs((num.size() + 7) / 8, 0);
    if (!num.empty()) std::memcpy(limbs.data(), num.data(), num.size());
    std::size_t len = limbs.size();
    while (len > 0 && limbs[len - 1] == 0) --len;

    std::vector<u64> chunks;  // least significant first
    while (len > 0) {
        u64 r = 0;
        for (std::size_t i = len; i-- > 0;) limbs[i] = divideChunk(r, limbs[i], r);
        chunks.push_back(r);
        while (len > 0 && limbs[len - 1] == 0) --len;
    }
    if (chunks.empty()) return "0";

    std::string text = std::to_string(chunks.back());
    text.reserve(text.size() + (chunks.size() - 1) * chunkDigits);
    char digits[chunkDigits];
    for (std::size_t k = chunks.size() - 1; k-- > 0;) {
        u64 c = chunks[k];
        for (int j = chunkDigits; j-- > 0; c /= 10) digits[j] = static_cast<char>('0' + c % 10);
        text.append(digits, chunkDigits);
    }
    return text;
}

}  // namespace

std::string factorialText(std::int32_t n) { return decimalText(factorialSL(n)); }

}  // namespace Module1
