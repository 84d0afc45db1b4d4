#include "longnum/sl.h"

#include <bit>
#include <cstring>

#include "core/arrays.h"

namespace Module1 {
namespace {

using u64 = std::uint64_t;
// GCC's and Clang's 128-bit word, for a 64-bit multiply's whole product: ISO C++ has none.
__extension__ using u128 = unsigned __int128;

// Digits are little-endian bytes, so eight of them at a time read as one 64-bit limb
// and four as one 32-bit limb (on the little-endian machines this runs on).
static_assert(std::endian::native == std::endian::little);

u64 load64(const std::uint8_t* p)
{
    u64 x;
    std::memcpy(&x, p, 8);
    return x;
}
void store64(std::uint8_t* p, u64 x) { std::memcpy(p, &x, 8); }
std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t x;
    std::memcpy(&x, p, 4);
    return x;
}
void store32(std::uint8_t* p, std::uint32_t x) { std::memcpy(p, &x, 4); }

// Division of numbers below d * 2^32 by a d below 2^32 through its reciprocal, so that
// no divide instruction sits in the loop.
struct Reciprocal {
    explicit Reciprocal(std::uint32_t divisor) : d(divisor), inv(~u64{0} / divisor) {}
    // q = x div d, r = x mod d, for x < d * 2^32.
    void divide(u64 x, u64& q, u64& r) const
    {
        // inv <= 2^64 / d and x * inv / 2^64 > x / d - 1, so the estimate is q or q - 1.
        q = static_cast<u64>((static_cast<u128>(x) * inv) >> 64);
        r = x - q * d;
        if (r >= d) {
            ++q;
            r -= d;
        }
    }
    u64 d;
    u64 inv;
};

}  // namespace

bool mulSL(SL& num, std::int32_t osn, std::int32_t n)
{
    if (osn == 0 || n >= osn) return false;
    if (num.empty()) num.push_back(0);
    // Invariant: carry = (digits done so far) * osn + n, shifted down past those digits.
    // Bases and digits outside 0..2^31 are outside the data model; as unsigned they at
    // least stay finite.
    const u64 base = static_cast<std::uint32_t>(osn);
    u64 carry = static_cast<std::uint32_t>(n);
    std::uint8_t* d = num.data();
    const std::size_t le = num.size();
    std::size_t i = 0;
    for (; i + 8 <= le; i += 8) {
        const u128 b = static_cast<u128>(load64(d + i)) * base + carry;
        store64(d + i, static_cast<u64>(b));
        carry = static_cast<u64>(b >> 64);
    }
    for (; i < le; ++i) {
        const u64 b = u64{d[i]} * base + carry;
        d[i] = static_cast<std::uint8_t>(b);
        carry = b >> 8;
    }
    for (; carry != 0; carry >>= 8) num.push_back(static_cast<std::uint8_t>(carry));
    return true;
}

std::int32_t divSL(SL& num, std::int32_t d)
{
    if (d == 0) return 0;
    if (num.empty()) return 0;
    const Reciprocal rec(static_cast<std::uint32_t>(d));
    std::uint8_t* p = num.data();
    std::size_t i = num.size();
    u64 r = 0;
    u64 q = 0;
    // Invariant: r = (digits above i) mod d; the digits above i hold their quotient.
    for (; i % 4 != 0; --i) {
        rec.divide((r << 8) | p[i - 1], q, r);
        p[i - 1] = static_cast<std::uint8_t>(q);
    }
    for (; i >= 4; i -= 4) {
        rec.divide((r << 32) | load32(p + i - 4), q, r);
        store32(p + i - 4, static_cast<std::uint32_t>(q));
    }
    trimSL(num);
    return static_cast<std::int32_t>(r);
}

void trimSL(SL& num)
{
    std::size_t i = num.size();
    while (i > 0 && num[i - 1] == 0) --i;
    if (i == 0)
        eraseArr(num);
    else
        num.resize(i);
}

}  // namespace Module1
