// The transforms' road with AVX2, eight 32-bit lanes in a register; this file alone is
// built for AVX2, and its road is taken only where the processor has it.
#include "longnum/ntt_road.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstdint>

namespace Module1 {
namespace {

using Lanes = __m256i;

inline Lanes splat(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
inline Lanes load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(std::uint32_t* p, Lanes x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
inline Lanes add(Lanes x, Lanes y) { return _mm256_add_epi32(x, y); }
inline Lanes sub(Lanes x, Lanes y) { return _mm256_sub_epi32(x, y); }
inline Lanes least(Lanes x, Lanes y) { return _mm256_min_epu32(x, y); }
inline Lanes mulLow(Lanes x, Lanes y) { return _mm256_mullo_epi32(x, y); }

// x y / 2^32 mod p, below x y / 2^32 + p, with yq = y (-1/p) mod 2^32: the even lanes'
// and the odd lanes' products apart, each of 64 bits, their high halves joined.
inline Lanes montgomery(Lanes x, Lanes y, Lanes yq, Lanes p)
{
    const Lanes xOdd = _mm256_srli_epi64(x, 32);
    const Lanes even = _mm256_mul_epu32(x, y), odd = _mm256_mul_epu32(xOdd, _mm256_srli_epi64(y, 32));
    const Lanes qEven = _mm256_mul_epu32(x, yq), qOdd = _mm256_mul_epu32(xOdd, _mm256_srli_epi64(yq, 32));
    const Lanes tEven = _mm256_add_epi64(even, _mm256_mul_epu32(qEven, p));
    const Lanes tOdd = _mm256_add_epi64(odd, _mm256_mul_epu32(qOdd, p));
    return _mm256_blend_epi32(_mm256_srli_epi64(tEven, 32), tOdd, 0xaa);
}

inline void transpose(Lanes t[8])
{
    Lanes a[8], b[8];
    for (int k = 0; k < 8; k += 2) {
        a[k] = _mm256_unpacklo_epi32(t[k], t[k + 1]);
        a[k + 1] = _mm256_unpackhi_epi32(t[k], t[k + 1]);
    }
    for (int k = 0; k < 8; k += 4) {
        b[k] = _mm256_unpacklo_epi64(a[k], a[k + 2]);
        b[k + 1] = _mm256_unpackhi_epi64(a[k], a[k + 2]);
        b[k + 2] = _mm256_unpacklo_epi64(a[k + 1], a[k + 3]);
        b[k + 3] = _mm256_unpackhi_epi64(a[k + 1], a[k + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        t[k] = _mm256_permute2x128_si256(b[k], b[k + 4], 0x20);
        t[k + 4] = _mm256_permute2x128_si256(b[k], b[k + 4], 0x31);
    }
}

}  // namespace
}  // namespace Module1

#include "longnum/ntt_stages.h"

namespace Module1 {

namespace {
const NttRoad road = {"avx2", forwardColumns, forwardRows, rowProducts, inverseColumns, garnerRows};
}

const NttRoad* nttAvx2Road() { return &road; }

}  // namespace Module1

#else

namespace Module1 {
const NttRoad* nttAvx2Road() { return nullptr; }
}  // namespace Module1

#endif
