#include "longnum/factorial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Module1 {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// n! as 64-bit limbs, least significant first. Consecutive factors are folded into
// one 64-bit multiplier, so that a pass over the limbs takes three or four factors
// where one SL multiplication takes one.
std::vector<u64> factorialLimbs(std::int32_t n)
{
    std::vector<u64> limbs{1};
    const double bits = std::lgamma(std::max(n, 1) + 1.0) / std::log(2.0);  // log2(n!)
    limbs.reserve(static_cast<std::size_t>(bits / 64) + 2);
    const auto multiply = [&limbs](u64 m) {
        u64 carry = 0;
        for (u64& limb : limbs) {
            const u128 p = static_cast<u128>(limb) * m + carry;
            limb = static_cast<u64>(p);
            carry = static_cast<u64>(p >> 64);
        }
        if (carry != 0) limbs.push_back(carry);
    };
    u64 m = 1;
    for (u64 k = 2; k <= static_cast<u64>(std::max(n, 1)); ++k) {
        if (m > ~u64{0} / k) {
            multiply(m);
            m = 1;
        }
        m *= k;
    }
    if (m > 1) multiply(m);
    return limbs;
}

// Nineteen decimal digits at a time: 10^19 is the largest power of ten below 2^64, and
// its top bit is set, as the division by an invariant normalised divisor needs
// (Moller and Granlund, "Improved division by invariant integers", 2011).
constexpr u64 chunk = 10000000000000000000ull;
constexpr int chunkDigits = 19;
constexpr u64 chunkInverse = static_cast<u64>(~u128{0} / chunk);  // floor((2^128 - 1) / d) - 2^64

// (hi * 2^64 + lo) div chunk, and its remainder in r, for hi < chunk.
inline u64 divideChunk(u64 hi, u64 lo, u64& r)
{
    u128 q = static_cast<u128>(chunkInverse) * hi;
    q += (static_cast<u128>(hi + 1) << 64) | lo;
    u64 q1 = static_cast<u64>(q >> 64);
    const u64 q0 = static_cast<u64>(q);
    r = lo - q1 * chunk;
    // The first correction is taken about as often as not: a mask, not a branch.
    const u64 over = -static_cast<u64>(r > q0);
    q1 += over;
    r += over & chunk;
    if (r >= chunk) [[unlikely]] {
        ++q1;
        r -= chunk;
    }
    return q1;
}

// One pass over the limbs divides by chunk^stages: stage s divides the quotient of
// stage s - 1 as it comes out, limb by limb, so the stages' remainder chains overlap
// in the processor instead of waiting on each other. The remainders are the next
// chunks of digits, the lowest first.
template <int stages>
void divideChunks(std::vector<u64>& limbs, std::size_t len, u64 (&r)[stages])
{
    for (int s = 0; s < stages; ++s) r[s] = 0;
    for (std::size_t i = len; i-- > 0;) {
        u64 x = limbs[i];
        for (int s = 0; s < stages; ++s) x = divideChunk(r[s], x, r[s]);
        limbs[i] = x;
    }
}

// The digits of a number given as 64-bit limbs, least significant first. Each chunk
// holds exactly the digits that nineteen divisions by 10 would give.
std::string decimalText(std::vector<u64> limbs)
{
    constexpr int stages = 4;
    std::size_t len = limbs.size();
    const auto trim = [&] {
        while (len > 0 && limbs[len - 1] == 0) --len;
    };
    std::vector<u64> chunks;  // least significant first
    for (trim(); len > 0; trim()) {
        u64 r[stages];
        divideChunks<stages>(limbs, len, r);
        chunks.insert(chunks.end(), r, r + stages);
    }
    while (chunks.size() > 1 && chunks.back() == 0) chunks.pop_back();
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

std::string factorialText(std::int32_t n) { return decimalText(factorialLimbs(n)); }

}  // namespace Module1
