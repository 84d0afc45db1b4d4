#pragma once
// The switches of the formats that tests turn, and nothing else uses: ".gz2" packs by one
// road of ternary_kernels.h, or again by the best the processor allows, so that the roads
// can be held against each other; and the codecs' pieces can be made small.
#include <cstddef>

namespace Module1 {

enum class TernaryRoad;
void useTernaryRoad(TernaryRoad road);
// Whether the best road here is the portable one.
bool bestTernaryRoadIsPortable();
// The ".gz2" codecs set up after this take 'bytes' to a piece, so that the pieces' edges
// come often; 0 is their own choice again.
void usePieces(std::size_t bytes);

}  // namespace Module1
