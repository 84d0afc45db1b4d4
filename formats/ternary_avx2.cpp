// The AVX2 road of ".gz2"'s kernels: each kernel is built for AVX2 by its own attribute,
// so that nothing else of this file (the inline code of the headers it calls) is, and is
// taken only where the processor has what it needs.
#include "formats/ternary_road.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <bit>

#include "formats/ternary_lanes.h"
#endif

namespace Module1 {

#if defined(__x86_64__)
namespace {

// Thirty-two bytes at a time: each byte gives two bits, "is 1" and "is 0", side by side,
// and the second is dropped where the first is set: 1 -> 1, 0 -> 01, 2 -> 00.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t packAvx2(const std::uint8_t* data, std::size_t n, BitRun& out,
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

// AVX2's 256 bits a step, and its own count of bits for the tail: nearly twice as fast.
__attribute__((target("avx2,popcnt"))) ValueCount countAvx2(const std::uint8_t* data, std::size_t n)
{
    return countInVectors(data, n);
}

const TernaryRoad avx2Road{"avx2", packAvx2, countAvx2};

}  // namespace

const TernaryRoad* ternaryAvx2Road()
{
    __builtin_cpu_init();  // for a first call made before main, by a static's constructor
    const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return has ? &avx2Road : nullptr;
}
#else
const TernaryRoad* ternaryAvx2Road() { return nullptr; }
#endif

}  // namespace Module1
