#pragma once
// SL numbers: unbounded non-negative integers as base-256 digits, least significant
// first, built digit by digit in a mixed radix and taken apart the same way.
#include <cstdint>

#include "core/types.h"

namespace Module1 {

// num := num * osn + n. Refuses osn = 0 and n >= osn, misuses that no input reaches:
// false, with num as it was. Never removes a digit; appends only the digits the carry
// needs; an empty num becomes one zero digit first.
bool mulSL(SL& num, std::int32_t osn, std::int32_t n);

// num := num div d, trimmed; returns the remainder. d = 0, a misuse, gives 0 and leaves
// num as it was.
std::int32_t divSL(SL& num, std::int32_t d);

// Drops the zero digits at the top; zero becomes the empty array.
void trimSL(SL& num);

}  // namespace Module1
