#pragma once
// What the transforms' work passes over: one prime's tables for one direction and one
// length, and a road, the passes themselves built for one kind of processor.
//
// A transform of length L = R C holds its values as R rows of C (each row a pitch apart,
// a little more than C, so that a column's values fall in different cache sets), and is
// done in two passes over memory, each in the cache piece by piece: the columns' own
// transforms of length R, sixteen columns at a time, each value then multiplied by its
// twiddle; and the rows' transforms of length C, where the product of the two numbers'
// transforms and the inverse transform of the row are made while the row is in the
// cache. The inverse ends with the columns'. Values stay below 2p throughout.
#include <cstddef>
#include <cstdint>

namespace Module1 {

struct NttPlan {
    std::uint32_t p;
    std::uint32_t negInverse;  // -1/p mod 2^32
    std::size_t rows, columns, pitch;
    // In Montgomery's form (x 2^32 mod p), below p. The roots of every stage of a
    // transform of length n, those of a stage of length l at [l / 2, l): colRoots of the
    // columns' (n = rows), rowRoots of the rows' (n = columns).
    const std::uint32_t* colRoots;
    const std::uint32_t* rowRoots;
    // The twiddle of the value in row r, column 16 g + k: twiddleBase[16 r + k] times
    // twiddleStep[r (columns / 16) + g].
    const std::uint32_t* twiddleBase;
    const std::uint32_t* twiddleStep;
};

// The constants of Garner's rule for the three primes: each coefficient is
// v0 + v1 p0 + v2 p0 p1, with v0 = x mod p0, v1 = (x - v0) / p0 mod p1, and so on.
struct NttGarner {
    std::uint32_t p[3], negInverse[3];
    // In Montgomery's form: 1/p0 mod p1, p0 mod p2, 1/(p0 p1) mod p2.
    std::uint32_t inverse01, p0ModP2, inverse012;
};

struct NttRoad {
    const char* name;
    // The columns' transforms of the column groups [from, to), each of sixteen columns,
    // then their twiddles.
    void (*forwardColumns)(const NttPlan& forward, std::uint32_t* x, std::size_t from, std::size_t to);
    // The rows' transforms of rows [from, to), which a transform kept for many products
    // has made before them.
    void (*forwardRows)(const NttPlan& forward, std::uint32_t* x, std::size_t from, std::size_t to);
    // Rows [from, to): x's row and y's (y null: x's square) transformed, their product
    // times scale (in Montgomery's form: 2^64 / L mod p), and transformed back into x.
    // y's rows are left transformed; where they are already (yDone), y is only read.
    void (*rowProducts)(const NttPlan& forward, const NttPlan& inverse, std::uint32_t* x, std::uint32_t* y, bool yDone,
                        std::uint32_t scale, std::size_t from, std::size_t to);
    // The inverse twiddles of the column groups [from, to), then the columns' inverse
    // transforms.
    void (*inverseColumns)(const NttPlan& inverse, std::uint32_t* x, std::size_t from, std::size_t to);
    // Rows [from, to) of the three primes' values, each below 2p, into v0, v1 and v2 in
    // place.
    void (*garnerRows)(const NttGarner& garner, std::uint32_t* const x[3], std::size_t pitch, std::size_t columns,
                       std::size_t from, std::size_t to);
};

// On every processor.
extern const NttRoad nttPortableRoad;
// With AVX2's eight lanes, where the processor has them; null where it was not built.
const NttRoad* nttAvx2Road();

}  // namespace Module1
