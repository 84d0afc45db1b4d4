#pragma once
// The roads of ".gz2"'s inner loops, each a table of the kernels one processor runs: the
// portable road, which every other is held to; the compiler's vectors (WebAssembly's fast
// road); and AVX2's, where the processor has it. Every road gives the same bits. The codecs
// take the best road here, or the one a test gives them (Gzip2Tuning).
#include "formats/ternary_kernels.h"

namespace Module1 {

struct TernaryRoad {
    const char* name;
    PackRun pack;
    CountRun count;
};

// On every processor: words and tables.
extern const TernaryRoad ternaryPortableRoad;
// By the compiler's vectors of 16 bytes (SIMD128 in WebAssembly, SSE2 on x86-64).
extern const TernaryRoad ternaryWideRoad;
// By AVX2, BMI2 and POPCNT, where this processor has them; null elsewhere.
const TernaryRoad* ternaryAvx2Road();
// The fastest kernels of this processor, chosen once, at the first call.
const TernaryRoad& ternaryBestRoad();

}  // namespace Module1
