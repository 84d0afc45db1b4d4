#pragma once
// Bit strings with the unary and the fixed-width code, and their packing into values.
// Selector 0 is no code, 100 the unary code (n bits 0, then a bit 1), 1..31 the
// fixed-width code of that many bits, least significant first.
#include <cstdint>

#include "core/types.h"

namespace Module1 {

inline constexpr std::uint8_t unary = 100;

// Writes v at the cursor and moves the cursor past it. false for a misuse that no input
// reaches (a negative v, a v wider than its code, a width above 16), after writing what
// can be written of it: no code for a negative count, the low w bits of |v| otherwise.
bool writeCode(Bits& bits, std::int32_t v, std::uint8_t sel, std::int32_t& cursor);
// Reads one code at the cursor and moves the cursor past it; the unary code gives -1
// when no 1 is left at or after the cursor.
std::int32_t readCode(const Bits& bits, std::uint8_t sel, std::int32_t& cursor);

// Spreads each value over w bits. false for a misuse: w = 0, which leaves bits as they
// were, or a value wider than w, whose low bits are spread.
bool valsToBits(const Vals& vals, Bits& bits, std::uint8_t w);
// Gathers the bits into values of w bits, the last one filled up with 0s. w = 0, a
// misuse, gives false and leaves vals as they were.
bool bitsToVals(const Bits& bits, Vals& vals, std::uint8_t w);

}  // namespace Module1
