// The transforms' passes over eight lanes at a time, written once for every road: the
// file that includes this defines the lanes first (Lanes, splat, load, store, add, sub,
// least, mulLow, montgomery, transpose; see ntt_portable.cpp) and then makes its road of
// the passes at the end. Everything here is the including file's own (an unnamed
// namespace), so that a road built for one processor lends no code to another.
//
// No include guard: each road's file includes it once, with its own lanes.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "longnum/ntt_road.h"

namespace Module1 {
namespace {

using u32 = std::uint32_t;

// A prime's constants in every lane.
struct Field {
    explicit Field(const NttPlan& plan) : p(splat(plan.p)), twoP(splat(2 * plan.p)), negInverse(splat(plan.negInverse)) {}
    Lanes p, twoP, negInverse;
};

// Every lane of x below bound's: what the passes assume of their values, held by the
// assertions of the checked builds (nothing in a release's).
inline void expectBelow([[maybe_unused]] Lanes x, [[maybe_unused]] Lanes bound)
{
#ifndef NDEBUG
    u32 values[8], bounds[8];
    store(values, x);
    store(bounds, bound);
    for (int i = 0; i < 8; ++i) assert(values[i] < bounds[i]);
#endif
}

// x mod m, for x below 2m: x - m wraps past x exactly when x < m, m at most 2^31.
inline Lanes canonical(Lanes x, Lanes m) { return least(x, sub(x, m)); }

// x below 4p into [0, 2p).
inline Lanes half(const Field& f, Lanes x) { return canonical(x, f.twoP); }

// x w, below 2p, for x below 4p and a root w in Montgomery's form below p (Montgomery's
// reduction: the result is below x w / 2^32 + p, and 4p^2 / 2^32 < p).
inline Lanes times(const Field& f, Lanes x, Lanes w) { return montgomery(x, w, mulLow(w, f.negInverse), f.p); }

// The butterflies: the forward's (Gentleman-Sande), from the natural order to the
// bit-reversed one, and the inverse's (Cooley-Tukey), back.
// Every value between the stages is below 2p.
inline void forwardPair(const Field& f, Lanes& x, Lanes& y, Lanes w)
{
    expectBelow(x, f.twoP);
    expectBelow(y, f.twoP);
    const Lanes u = x, v = y;
    x = half(f, add(u, v));
    y = times(f, add(sub(u, v), f.twoP), w);
}

inline void forwardPairByOne(const Field& f, Lanes& x, Lanes& y)
{
    expectBelow(x, f.twoP);
    expectBelow(y, f.twoP);
    const Lanes u = x, v = y;
    x = half(f, add(u, v));
    y = half(f, add(sub(u, v), f.twoP));
}

inline void inversePair(const Field& f, Lanes& x, Lanes& y, Lanes w)
{
    expectBelow(x, f.twoP);
    expectBelow(y, f.twoP);
    const Lanes u = x, t = times(f, y, w);
    x = half(f, add(u, t));
    y = half(f, add(sub(u, t), f.twoP));
}

// One stage of a row across whole lanes: each pair of values half the stage's length
// apart, eight at a time, through the butterfly given, with the stage's roots w.
template <class Butterfly>
void rowStage(const Field& f, u32* x, std::size_t columns, std::size_t length, const u32* w, Butterfly pair)
{
    const std::size_t h = length / 2;
    for (std::size_t b = 0; b < columns; b += length)
        for (std::size_t j = 0; j < h; j += 8) {
            Lanes u = load(x + b + j), v = load(x + b + j + h);
            pair(f, u, v, load(w + h + j));
            store(x + b + j, u);
            store(x + b + j + h, v);
        }
}

// A row's transform in place, its stages of length 'columns' down to 16 across whole
// lanes; the last three, within each run of eight values, are made across eight runs at
// once, turned on their side, and left so: the inverse turns them back.
void forwardRow(const Field& f, u32* x, std::size_t columns, const u32* w)
{
    for (std::size_t length = columns; length >= 16; length /= 2)
        rowStage(f, x, columns, length, w, [](const Field& field, Lanes& u, Lanes& v, Lanes r) { forwardPair(field, u, v, r); });
    const Lanes w8[4] = {splat(w[4]), splat(w[5]), splat(w[6]), splat(w[7])}, w4 = splat(w[3]);
    for (std::size_t b = 0; b < columns; b += 64) {
        Lanes t[8];
        for (int k = 0; k < 8; ++k) t[k] = load(x + b + 8 * k);
        transpose(t);
        for (int j = 0; j < 4; ++j) forwardPair(f, t[j], t[j + 4], w8[j]);
        for (int s = 0; s < 8; s += 4) {
            forwardPairByOne(f, t[s], t[s + 2]);
            forwardPair(f, t[s + 1], t[s + 3], w4);
        }
        for (int s = 0; s < 8; s += 2) forwardPairByOne(f, t[s], t[s + 1]);
        for (int k = 0; k < 8; ++k) store(x + b + 8 * k, t[k]);
    }
}

void inverseRow(const Field& f, u32* x, std::size_t columns, const u32* w)
{
    const Lanes w8[4] = {splat(w[4]), splat(w[5]), splat(w[6]), splat(w[7])}, w4 = splat(w[3]);
    for (std::size_t b = 0; b < columns; b += 64) {
        Lanes t[8];
        for (int k = 0; k < 8; ++k) t[k] = load(x + b + 8 * k);
        for (int s = 0; s < 8; s += 2) forwardPairByOne(f, t[s], t[s + 1]);  // by one, both ways alike
        for (int s = 0; s < 8; s += 4) {
            forwardPairByOne(f, t[s], t[s + 2]);
            inversePair(f, t[s + 1], t[s + 3], w4);
        }
        for (int j = 0; j < 4; ++j) inversePair(f, t[j], t[j + 4], w8[j]);
        transpose(t);
        for (int k = 0; k < 8; ++k) store(x + b + 8 * k, t[k]);
    }
    for (std::size_t length = 16; length <= columns; length *= 2)
        rowStage(f, x, columns, length, w, [](const Field& field, Lanes& u, Lanes& v, Lanes r) { inversePair(field, u, v, r); });
}

// Sixteen columns' values, two lanes' worth in each row.
inline u32* rowOf(const NttPlan& plan, u32* column, std::size_t r) { return column + r * plan.pitch; }

// The twiddles of a group's two lanes in row r, below p.
inline void twiddlesOf(const Field& f, const NttPlan& plan, std::size_t r, std::size_t g, Lanes out[2])
{
    const Lanes step = splat(plan.twiddleStep[r * (plan.columns / 16) + g]);
    for (int k = 0; k < 2; ++k) {
        out[k] = canonical(times(f, load(plan.twiddleBase + 16 * r + 8 * k), step), f.p);
    }
}

// One stage of a group's columns: each pair of rows half the stage's length apart, two
// lanes of each, through the butterfly given, whose root is the row's own.
template <class Butterfly>
void columnStage(const Field& f, const NttPlan& plan, u32* column, std::size_t length, Butterfly pair)
{
    const std::size_t h = length / 2;
    for (std::size_t b = 0; b < plan.rows; b += length)
        for (std::size_t j = 0; j < h; ++j) {
            const Lanes w = splat(plan.colRoots[h + j]);
            u32 *top = rowOf(plan, column, b + j), *bottom = rowOf(plan, column, b + j + h);
            for (int k = 0; k < 16; k += 8) {
                Lanes u = load(top + k), v = load(bottom + k);
                pair(f, u, v, w);
                store(top + k, u);
                store(bottom + k, v);
            }
        }
}

// Each value of group g's columns times its twiddle.
void twiddled(const Field& f, const NttPlan& plan, u32* column, std::size_t g)
{
    for (std::size_t r = 0; r < plan.rows; ++r) {
        Lanes t[2];
        twiddlesOf(f, plan, r, g, t);
        u32* row = rowOf(plan, column, r);
        for (int k = 0; k < 2; ++k) store(row + 8 * k, times(f, load(row + 8 * k), t[k]));
    }
}

void forwardColumns(const NttPlan& plan, u32* x, std::size_t from, std::size_t to)
{
    const Field f(plan);
    for (std::size_t g = from; g < to; ++g) {
        u32* column = x + 16 * g;
        for (std::size_t length = plan.rows; length >= 2; length /= 2)
            columnStage(f, plan, column, length,
                        [](const Field& field, Lanes& u, Lanes& v, Lanes w) { forwardPair(field, u, v, w); });
        twiddled(f, plan, column, g);
    }
}

void inverseColumns(const NttPlan& plan, u32* x, std::size_t from, std::size_t to)
{
    const Field f(plan);
    for (std::size_t g = from; g < to; ++g) {
        u32* column = x + 16 * g;
        twiddled(f, plan, column, g);
        for (std::size_t length = 2; length <= plan.rows; length *= 2)
            columnStage(f, plan, column, length,
                        [](const Field& field, Lanes& u, Lanes& v, Lanes w) { inversePair(field, u, v, w); });
    }
}

void forwardRows(const NttPlan& plan, u32* x, std::size_t from, std::size_t to)
{
    const Field f(plan);
    for (std::size_t r = from; r < to; ++r) forwardRow(f, rowOf(plan, x, r), plan.columns, plan.rowRoots);
}

void rowProducts(const NttPlan& forward, const NttPlan& inverse, u32* x, u32* y, bool yDone, u32 scale, std::size_t from,
                 std::size_t to)
{
    const Field f(forward);
    const Lanes s = splat(scale);
    const std::size_t columns = forward.columns;
    for (std::size_t r = from; r < to; ++r) {
        u32* row = rowOf(forward, x, r);
        forwardRow(f, row, columns, forward.rowRoots);
        const u32* other = row;
        if (y != nullptr) {
            u32* its = rowOf(forward, y, r);
            if (!yDone) forwardRow(f, its, columns, forward.rowRoots);
            other = its;
        }
        for (std::size_t j = 0; j < columns; j += 8) {
            const Lanes u = load(row + j), v = load(other + j);
            store(row + j, times(f, montgomery(u, v, mulLow(v, f.negInverse), f.p), s));  // below 2p: u v < 4p^2
        }
        inverseRow(f, row, columns, inverse.rowRoots);
    }
}

void garnerRows(const NttGarner& g, u32* const x[3], std::size_t pitch, std::size_t columns, std::size_t from, std::size_t to)
{
    const Lanes p0 = splat(g.p[0]), p1 = splat(g.p[1]), p2 = splat(g.p[2]), twoP2 = add(p2, p2);
    const Lanes inverse01 = splat(g.inverse01), inverse01q = mulLow(inverse01, splat(g.negInverse[1]));
    const Lanes p0ModP2 = splat(g.p0ModP2), p0ModP2q = mulLow(p0ModP2, splat(g.negInverse[2]));
    const Lanes inverse012 = splat(g.inverse012), inverse012q = mulLow(inverse012, splat(g.negInverse[2]));
    for (std::size_t r = from; r < to; ++r)
        for (std::size_t j = r * pitch; j < r * pitch + columns; j += 8) {
            const Lanes v0 = canonical(load(x[0] + j), p0);  // below p0 < 2 p1, 2 p2
            const Lanes r1 = canonical(load(x[1] + j), p1), r2 = canonical(load(x[2] + j), p2);
            const Lanes v1 = canonical(montgomery(add(sub(r1, canonical(v0, p1)), p1), inverse01, inverse01q, p1), p1);
            const Lanes v1p0 = canonical(montgomery(v1, p0ModP2, p0ModP2q, p2), p2);
            const Lanes d = sub(add(r2, twoP2), add(canonical(v0, p2), v1p0));  // below 3 p2
            expectBelow(d, add(twoP2, p2));
            store(x[0] + j, v0);
            store(x[1] + j, v1);
            store(x[2] + j, canonical(montgomery(d, inverse012, inverse012q, p2), p2));
        }
}

}  // namespace
}  // namespace Module1
