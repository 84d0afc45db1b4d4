#pragma once
// Counting, converting and emptying the arrays of Module1.
#include "core/types.h"

namespace Module1 {

std::int32_t countVals(const Vals& vals);

void bytesToVals(const Bytes& bytes, Vals& vals);
// A value above 255 overflows a byte: false, with bytes as they were. No input reaches it.
bool valsToBytes(const Vals& vals, Bytes& bytes);

// Empties any array of Module1 and gives its memory back.
void eraseArr(Bytes& bytes);
void eraseArr(Vals& vals);

}  // namespace Module1
