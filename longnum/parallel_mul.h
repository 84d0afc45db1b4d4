#pragma once
#include "longnum/mpz.h"

namespace Module1 {

// a * b on up to 'threads' threads: with three or more, one Karatsuba step splits the
// product into three of half the size, a0 b0, a1 b1 and (a0 + a1)(b0 + b1), which run
// side by side and may split again. a and b are used up, as early as can be.
Mpz parallelMul(Mpz a, Mpz b, unsigned threads);

}  // namespace Module1
