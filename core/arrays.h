#pragma once
// Counting, converting, sorting and emptying the arrays of Module1.
#include "core/types.h"

namespace Module1 {

std::int32_t countBytes(const Bytes& bytes);
std::int32_t countVals(const Vals& vals);
// The largest element; 0 for an empty array.
std::int32_t maxVal(const Vals& vals);

void bytesToVals(const Bytes& bytes, Vals& vals);
// A value above 255 shows "переполнение" and ends the program.
void valsToBytes(const Vals& vals, Bytes& bytes);

// Ascending, signed comparison.
void sortVals(Vals& vals);
void quickSort(Vals& vals, std::int32_t lo, std::int32_t hi);

// Empties any array of Module1 and gives its memory back.
void eraseArr(Bytes& bytes);
void eraseArr(Vals& vals);

}  // namespace Module1
