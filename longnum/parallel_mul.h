#pragma once
#include "longnum/mpz.h"

namespace Module1 {

// a * b on up to 'threads' threads, the budget divided at every split and never
// exceeded. From 2048 limbs a factor, where the transforms' length is mostly filled or
// the product is long, by transforms (nttMul) on all of them. Otherwise an unbalanced
// product (one factor twice the other's size or more) halves its larger factor, and the
// two halves' products run side by side; a balanced one takes one Karatsuba step into
// three products of half the size, a0 b0, a1 b1 and (a0 + a1)(b0 + b1), which run side
// by side (two threads: two, then the third) and may split again, or, on 5 to 8 threads,
// one Toom-3 step into five products of a third of the size, side by side.
Mpz parallelMul(const Mpz& a, const Mpz& b, unsigned threads);

}  // namespace Module1
