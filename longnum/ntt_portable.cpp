// The transforms' road for every processor: eight lanes as eight plain words, which the
// compiler vectorises as far as the processor it builds for lets it.
#include <cstdint>

namespace Module1 {
namespace {

struct Lanes {
    std::uint32_t v[8];
};

inline Lanes splat(std::uint32_t x) { return {{x, x, x, x, x, x, x, x}}; }

inline Lanes load(const std::uint32_t* p)
{
    Lanes r;
    for (int i = 0; i < 8; ++i) r.v[i] = p[i];
    return r;
}

inline void store(std::uint32_t* p, Lanes x)
{
    for (int i = 0; i < 8; ++i) p[i] = x.v[i];
}

inline Lanes add(Lanes x, Lanes y)
{
    for (int i = 0; i < 8; ++i) x.v[i] += y.v[i];
    return x;
}

inline Lanes sub(Lanes x, Lanes y)
{
    for (int i = 0; i < 8; ++i) x.v[i] -= y.v[i];
    return x;
}

inline Lanes least(Lanes x, Lanes y)
{
    for (int i = 0; i < 8; ++i) x.v[i] = x.v[i] < y.v[i] ? x.v[i] : y.v[i];
    return x;
}

inline Lanes mulLow(Lanes x, Lanes y)
{
    for (int i = 0; i < 8; ++i) x.v[i] *= y.v[i];
    return x;
}

// x y / 2^32 mod p, below x y / 2^32 + p, with yq = y (-1/p) mod 2^32.
inline Lanes montgomery(Lanes x, Lanes y, Lanes yq, Lanes p)
{
    Lanes r;
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t q = x.v[i] * yq.v[i];
        const std::uint64_t t = static_cast<std::uint64_t>(x.v[i]) * y.v[i] + static_cast<std::uint64_t>(q) * p.v[i];
        r.v[i] = static_cast<std::uint32_t>(t >> 32);
    }
    return r;
}

// Eight lanes of eight values turned on their side: t[k].v[i] becomes t[i].v[k].
inline void transpose(Lanes t[8])
{
    for (int k = 0; k < 8; ++k)
        for (int i = k + 1; i < 8; ++i) {
            const std::uint32_t x = t[k].v[i];
            t[k].v[i] = t[i].v[k];
            t[i].v[k] = x;
        }
}

}  // namespace
}  // namespace Module1

#include "longnum/ntt_stages.h"

namespace Module1 {

const NttRoad nttPortableRoad = {"portable", forwardColumns, forwardRows, rowProducts, inverseColumns, garnerRows};

}  // namespace Module1
