#pragma once
// Bit strings with the unary and the fixed-width code, and their packing into values.
// Selector 0 is no code, 100 the unary code (n bits 0, then a bit 1), 1..31 the
// fixed-width code of that many bits, least significant first.
#include <cstdint>

#include "core/types.h"

namespace Module1 {

inline constexpr std::uint8_t unary = 100;

// Writes v at the cursor and moves the cursor past it.
void writeCode(Bits& bits, std::int32_t v, std::uint8_t sel, std::int32_t& cursor);
// Reads one code at the cursor and moves the cursor past it; the unary code gives -1
// when no 1 is left at or after the cursor.
std::int32_t readCode(const Bits& bits, std::uint8_t sel, std::int32_t& cursor);

// Spreads each value over w bits.
void valsToBits(const Vals& vals, Bits& bits, std::uint8_t w);
// Gathers the bits into values of w bits, the last one filled up with 0s; w = 0 ends the program.
void bitsToVals(const Bits& bits, Vals& vals, std::uint8_t w);

}  // namespace Module1
