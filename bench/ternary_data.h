#pragma once
// Random files of the ".gz2" shape: bytes 0, 1 and 2, uniform, or with a given share of
// 1s and the rest 0 and 2 alike.
#include <cstddef>
#include <random>

#include "base/values.h"

inline Module1::Bytes randomTernary(std::size_t n, std::mt19937_64& rng, int onesPercent = -1)
{
    Module1::Bytes b(n);
    for (auto& x : b) {
        if (onesPercent < 0)
            x = static_cast<std::uint8_t>(rng() % 3);
        else
            x = static_cast<std::uint8_t>(static_cast<int>(rng() % 100) < onesPercent ? 1 : (rng() % 2) * 2);
    }
    return b;
}
