#include "longnum/ntt.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/cores.h"
#include "base/pages.h"

namespace Module1 {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
__extension__ using u128 = unsigned __int128;

static_assert(GMP_NUMB_BITS == 64, "the transforms take 64-bit limbs");

// The methods (Montgomery's products, Bailey's layout, Garner's rule) are named with
// their sources in ARCHITECTURE.md, "The methods".

// Primes k 2^23 + 1 below 2^30 (so that 4p < 2^32 leaves the butterflies room), each with
// a generator of its multiplicative group. Their product, about 2^89.4, is above every
// coefficient of a transform of 2^23 values: 2^22 products of two halves, each below 2^64.
struct Prime {
    u32 p, generator;
};
constexpr Prime primes[3] = {{0x3b800001, 3}, {0x35800001, 3}, {0x34800001, 26}};
constexpr unsigned mostLogLength = 23;

constexpr u64 P0 = primes[0].p, P1 = primes[1].p, P2 = primes[2].p;

// What the transforms stand on, checked as they are built. A coefficient of the longest
// product is a sum of 2^(mostLogLength - 1) products of two 32-bit halves: Garner's rule
// gives it back exactly only below the primes' product.
static_assert(static_cast<u128>(P0 * P1) * P2 > (static_cast<u128>(1) << (mostLogLength - 1)) * (u64{0xFFFFFFFF} * 0xFFFFFFFF),
              "the primes' product must exceed every coefficient");
constexpr bool isPrime(u32 p)
{
    for (u32 d = 2; d <= p / d; ++d)
        if (p % d == 0) return false;
    return p > 1;
}

// Plain arithmetic mod p, for the tables: their count is a small part of the work's.
constexpr u32 mulMod(u32 x, u32 y, u32 p) { return static_cast<u32>(static_cast<u64>(x) * y % p); }
constexpr u32 power(u32 x, u64 e, u32 p)
{
    u32 r = 1;
    for (; e != 0; e >>= 1, x = mulMod(x, x, p))
        if (e & 1) r = mulMod(r, x, p);
    return r;
}
constexpr u32 inverse(u64 x, u64 p) { return power(static_cast<u32>(x), p - 2, static_cast<u32>(p)); }
// A prime of the transforms: k 2^23 + 1, below 2^30, and its generator a non-residue, so
// that its powers have every order 2^j up to 2^23 (Euler's criterion).
constexpr bool fitsTheTransforms(const Prime& q)
{
    return isPrime(q.p) && q.p < (u32{1} << 30) && (q.p - 1) % (u32{1} << mostLogLength) == 0 &&
           power(q.generator, (q.p - 1) / 2, q.p) == q.p - 1;
}
static_assert(fitsTheTransforms(primes[0]) && fitsTheTransforms(primes[1]) && fitsTheTransforms(primes[2]),
              "each prime must be k 2^23 + 1 below 2^30, with a generator of order p - 1's 2-part");
constexpr u32 montgomeryForm(u64 x, u64 p) { return static_cast<u32>((static_cast<u64>(x) << 32) % p); }

constexpr u32 negInverse(u32 p)
{
    u32 x = p;  // right in its low 3 bits; each step doubles them
    for (int k = 0; k < 4; ++k) x *= 2 - p * x;
    return 0 - x;
}

// x y / 2^32 mod p, for x and y below p: below p.
u32 montgomeryMul(u32 x, u32 y, u32 p, u32 negInv)
{
    const u64 t = static_cast<u64>(x) * y;
    const u32 q = static_cast<u32>(t) * negInv;
    const u32 r = static_cast<u32>((t + static_cast<u64>(q) * p) >> 32);
    return r >= p ? r - p : r;
}

std::size_t bitReversed(std::size_t x, unsigned bits)
{
    std::size_t r = 0;
    for (unsigned k = 0; k < bits; ++k, x >>= 1) r = (r << 1) | (x & 1);
    return r;
}

// The part's share of count items, in parts of like size.
std::pair<std::size_t, std::size_t> share(std::size_t count, unsigned part, unsigned parts)
{
    return {count * part / parts, count * (part + 1) / parts};
}

// count items in parts of like size on the budget's threads, each part a run of them.
template <class Work>
void shared(Cores& cores, std::size_t count, const Work& work)
{
    const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(cores.parts(), count));
    cores.run(parts, [&](unsigned part) {
        const auto [from, to] = share(count, part, parts);
        work(from, to);
    });
}

// w[n / 2 + j] = root^j for j < n / 2, then each shorter stage's: a root of order l is
// the square of one of order 2l, every second of the longer stage's.
std::vector<u32> rootsOfStages(u32 root, std::size_t n, u32 p)
{
    std::vector<u32> w(std::max<std::size_t>(n, 2));
    const u32 negInv = negInverse(p), rootM = montgomeryForm(root, p);
    u32 x = montgomeryForm(1, p);
    for (std::size_t j = 0; j < n / 2; ++j, x = montgomeryMul(x, rootM, p, negInv)) w[n / 2 + j] = x;
    for (std::size_t length = n / 2; length >= 2; length /= 2)
        for (std::size_t j = 0; j < length / 2; ++j) w[length / 2 + j] = w[length + 2 * j];
    return w;
}

// One prime's tables for one direction: root of order rows columns.
class Tables {
public:
    Tables(u32 p, u32 root, unsigned logRows, unsigned logColumns, Cores& cores)
    {
        const std::size_t rows = std::size_t{1} << logRows, columns = std::size_t{1} << logColumns, groups = columns / 16;
        colRoots_ = rootsOfStages(power(root, columns, p), rows, p);
        rowRoots_ = rootsOfStages(power(root, rows, p), columns, p);
        twiddleBase_.resize(16 * rows);
        twiddleStep_.resize(rows * groups);
        const u32 negInv = negInverse(p), one = montgomeryForm(1, p);
        // The value in row r has left the columns' transforms as frequency k = r bit
        // reversed, and is multiplied by root^(k c) in column c.
        shared(cores, rows, [&](std::size_t from, std::size_t to) {
            for (std::size_t r = from; r < to; ++r) {
                const u32 base = power(root, bitReversed(r, logRows), p);
                const u32 baseM = montgomeryForm(base, p), stepM = montgomeryForm(power(base, 16, p), p);
                u32 x = one;
                for (std::size_t c = 0; c < 16; ++c, x = montgomeryMul(x, baseM, p, negInv)) twiddleBase_[16 * r + c] = x;
                x = one;
                for (std::size_t g = 0; g < groups; ++g, x = montgomeryMul(x, stepM, p, negInv)) twiddleStep_[r * groups + g] = x;
            }
        });
        plan_ = {p, negInv, rows, columns, columns + 16, colRoots_.data(), rowRoots_.data(), twiddleBase_.data(),
                 twiddleStep_.data()};
    }
    const NttPlan& plan() const { return plan_; }

private:
    std::vector<u32> colRoots_, rowRoots_, twiddleBase_, twiddleStep_;
    NttPlan plan_;
};

// Tables of lengths up to this are made once and kept (about 1.5 MiB for all of them):
// a shorter product is made too often for its tables to be made each time, and a longer
// one's cost little beside its transforms.
constexpr unsigned keptLogLength = 18;

std::pair<unsigned, unsigned> shapeOf(unsigned logLength)
{
    const unsigned logColumns = std::clamp((logLength + 1) / 2, 6u, 13u);
    return {logLength - logColumns, logColumns};
}

// The tables of prime k, for a transform of 2^logLength values, forward or back.
std::unique_ptr<Tables> tablesFor(int k, unsigned logLength, bool back, Cores& cores)
{
    const u32 p = primes[k].p;
    const u32 root = power(primes[k].generator, (p - 1) >> logLength, p);
    const auto [logRows, logColumns] = shapeOf(logLength);
    return std::make_unique<Tables>(p, back ? inverse(root, p) : root, logRows, logColumns, cores);
}

class TablesOf {
public:
    TablesOf(int k, unsigned logLength, bool back, Cores& cores)
    {
        if (logLength > keptLogLength) {
            own_ = tablesFor(k, logLength, back, cores);
            tables_ = own_.get();
            return;
        }
        // Under a lock of its own rather than std::call_once: a failure to make them (no
        // memory) must unwind through C++ alone, where pthread_once's frame would have the
        // C library load libgcc_s to unwind it, which takes memory too.
        static std::mutex making;
        static std::unique_ptr<Tables> kept[3][keptLogLength + 1][2];
        const std::lock_guard<std::mutex> hold(making);
        std::unique_ptr<Tables>& tables = kept[k][logLength][back];
        if (!tables) {
            Cores one;
            tables = tablesFor(k, logLength, back, one);
        }
        tables_ = tables.get();
    }
    const NttPlan& plan() const { return tables_->plan(); }

private:
    std::unique_ptr<Tables> own_;
    const Tables* tables_;
};

// A transform's values: a short array from the heap, which keeps it for the next; a long
// one on pages of its own, given back when it goes.
class Values {
public:
    explicit Values(std::size_t n = 0)
        : heap_(n > 0 && n < pagesFrom ? new u32[n] : nullptr), pages_(n >= pagesFrom ? n : 0)
    {
    }
    u32* get() const { return heap_ ? heap_.get() : pages_.get(); }

private:
#if defined(__linux__)
    static constexpr std::size_t pagesFrom = std::size_t{1} << 20;  // values: 4 MiB
#else
    // Where pages are not the system's own (WebAssembly's memory only grows), the heap.
    static constexpr std::size_t pagesFrom = SIZE_MAX;
#endif
    std::unique_ptr<u32[]> heap_;
    Pages<u32> pages_;
};

// x = the 32-bit halves of a[0, na) as residues below 2p, and zeros, row by row.
void residues(const NttPlan& plan, const mp_limb_t* a, std::size_t na, u32* x, Cores& cores)
{
    const u32 twoP = 2 * plan.p;
    const auto below2p = [twoP](u32 v) {
        v = std::min(v, v - twoP);  // below 2^32 < 5p: twice past 2p at most
        return std::min(v, v - twoP);
    };
    const std::size_t limbsInRow = plan.columns / 2;
    shared(cores, plan.rows, [&](std::size_t from, std::size_t to) {
        for (std::size_t r = from; r < to; ++r) {
            u32* row = x + r * plan.pitch;
            const std::size_t first = r * limbsInRow, limbs = first < na ? std::min(limbsInRow, na - first) : 0;
            for (std::size_t i = 0; i < limbs; ++i) {
                row[2 * i] = below2p(static_cast<u32>(a[first + i]));
                row[2 * i + 1] = below2p(static_cast<u32>(a[first + i] >> 32));
            }
            std::fill(row + 2 * limbs, row + plan.columns, u32{0});
        }
    });
}

// x = a[0, na)'s halves with the columns' pass done, the first of a transform's passes.
void columnsOf(const NttRoad& road, const NttPlan& plan, const mp_limb_t* a, std::size_t na, u32* x, Cores& cores)
{
    residues(plan, a, na, x, cores);
    shared(cores, plan.columns / 16, [&](std::size_t from, std::size_t to) { road.forwardColumns(plan, x, from, to); });
}

const NttGarner garner = {{primes[0].p, primes[1].p, primes[2].p},
                          {negInverse(primes[0].p), negInverse(primes[1].p), negInverse(primes[2].p)},
                          montgomeryForm(inverse(P0 % P1, P1), P1), montgomeryForm(P0 % P2, P2),
                          montgomeryForm(inverse(P0 * P1 % P2, P2), P2)};

// rp[0, limbs) from the coefficients, count of them, two to a limb, each v0 + v1 p0 +
// v2 p0 p1 from Garner's digits; in parts whose carries are added once all are written.
// Wrapped, the carry past the top is worth as much at the bottom: the product is then
// mod 2^(64 limbs) - 1.
void join(u32* const v[3], const NttPlan& plan, std::size_t count, mp_limb_t* rp, std::size_t limbs, bool wrapped,
          Cores& cores)
{
    const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(cores.parts(), limbs));
    std::unique_ptr<u128[]> carries(new u128[parts]);
    cores.run(parts, [&](unsigned part) {
        const auto [from, to] = share(limbs, part, parts);
        u128 carry = 0;
        for (std::size_t i = from; i < to; ++i) {
            u32 half[2];
            for (std::size_t k = 0; k < 2; ++k) {
                const std::size_t n = 2 * i + k, at = (n / plan.columns) * plan.pitch + n % plan.columns;
                if (n < count) carry += v[0][at] + static_cast<u64>(v[1][at]) * P0 + static_cast<u128>(v[2][at]) * (P0 * P1);
                half[k] = static_cast<u32>(carry);
                carry >>= 32;
            }
            rp[i] = half[0] | static_cast<u64>(half[1]) << 32;
        }
        carries[part] = carry;
    });
    u128 over = carries[parts - 1];
    for (unsigned part = 0; part + 1 < parts; ++part) {
        const std::size_t end = share(limbs, part, parts).second;
        const mp_limb_t c[2] = {static_cast<mp_limb_t>(carries[part]), static_cast<mp_limb_t>(carries[part] >> 64)};
        over += mpn_add(rp + end, rp + end, static_cast<mp_size_t>(limbs - end), c,
                        static_cast<mp_size_t>(std::min<std::size_t>(2, limbs - end)));
    }
    if (!wrapped) {
        assert(over == 0);  // the product fits its limbs
        return;
    }
    const mp_limb_t c[2] = {static_cast<mp_limb_t>(over), static_cast<mp_limb_t>(over >> 64)};
    // A sum past the top once more is below the carry, so that its own carry ends there.
    if (mpn_add(rp, rp, static_cast<mp_size_t>(limbs), c, 2) != 0) mpn_add_1(rp, rp, static_cast<mp_size_t>(limbs), 1);
}

// The constant that the products are scaled by: 1 / length, which the inverse transform
// leaves out, in Montgomery's form twice over (once for the product's own reduction).
u32 scaleOf(u32 p, unsigned logLength)
{
    return montgomeryForm(montgomeryForm(inverse(static_cast<u32>((u64{1} << logLength) % p), p), p), p);
}

// A thread for every 2^15 values at the most: a shorter share is done before its thread
// would have started.
void budgetFor(Cores& cores, std::size_t values, unsigned threads)
{
    cores.set(static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, values >> 15))));
}

// The product of a[0, na) by b, given as itself (b[0, nb)) or as its transforms made
// before (kept, one array a prime, all passes done), into rp[0, limbs): exact, or
// wrapped mod 2^(64 limbs) - 1 where limbs is half the transforms' length.
void product(mp_limb_t* rp, std::size_t limbs, const mp_limb_t* a, std::size_t na, const mp_limb_t* b, std::size_t nb,
             u32* const* kept, unsigned logLength, bool wrapped, unsigned threads, const NttRoad& road)
{
    const bool square = kept == nullptr && a == b && na == nb;
    const std::size_t length = std::size_t{1} << logLength;
    const std::size_t count = wrapped ? length : 2 * (na + nb) - 1;  // the coefficients
    assert(logLength <= mostLogLength);
    Cores cores;
    budgetFor(cores, count, threads);
    Values out[3], other;
    for (int k = 0; k < 3; ++k) {
        const TablesOf forward(k, logLength, false, cores), backward(k, logLength, true, cores);
        const NttPlan& plan = forward.plan();
        const std::size_t size = plan.rows * plan.pitch;
        if (!square && kept == nullptr && other.get() == nullptr) other = Values(size);
        out[k] = Values(size);
        u32* x = out[k].get();
        const std::size_t groups = plan.columns / 16;
        columnsOf(road, plan, a, na, x, cores);
        u32* y = kept != nullptr ? kept[k] : other.get();
        if (!square && kept == nullptr) columnsOf(road, plan, b, nb, y, cores);
        const u32 scale = scaleOf(plan.p, logLength);
        shared(cores, plan.rows, [&](std::size_t from, std::size_t to) {
            road.rowProducts(plan, backward.plan(), x, y, kept != nullptr, scale, from, to);
        });
        shared(cores, groups, [&](std::size_t from, std::size_t to) { road.inverseColumns(backward.plan(), x, from, to); });
        if (k == 2) {
            other = Values();
            u32* const outs[3] = {out[0].get(), out[1].get(), out[2].get()};
            shared(cores, plan.rows, [&](std::size_t from, std::size_t to) {
                road.garnerRows(garner, outs, plan.pitch, plan.columns, from, to);
            });
            join(outs, plan, count, rp, limbs, wrapped, cores);
        }
    }
}

}  // namespace

const NttRoad& nttBestRoad()
{
#if defined(__x86_64__)
    static const NttRoad& best = [] () -> const NttRoad& {
        __builtin_cpu_init();  // for a first product made before main, by a static's constructor
        return nttAvx2Road() != nullptr && __builtin_cpu_supports("avx2") ? *nttAvx2Road() : nttPortableRoad;
    }();
    return best;
#else
    return nttAvx2Road() != nullptr ? *nttAvx2Road() : nttPortableRoad;
#endif
}

std::size_t nttLength(std::size_t na, std::size_t nb) { return std::max<std::size_t>(64, std::bit_ceil(2 * (na + nb) - 1)); }

void nttMul(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const mp_limb_t* b, std::size_t nb, unsigned threads)
{
    nttMul(rp, a, na, b, nb, threads, nttBestRoad());
}

void nttMul(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const mp_limb_t* b, std::size_t nb, unsigned threads,
            const NttRoad& road)
{
    assert(na >= nb && nb >= 1 && na + nb <= nttMostLimbs);
    const unsigned logLength = static_cast<unsigned>(std::countr_zero(nttLength(na, nb)));
    product(rp, na + nb, a, na, b, nb, nullptr, logLength, false, threads, road);
}

struct NttKept::Transforms {
    const NttRoad* road;
    std::size_t limbs, nb;
    unsigned logLength;
    Values values[3];
};

NttKept::NttKept(const mp_limb_t* b, std::size_t nb, std::size_t limbs, unsigned threads, const NttRoad& road)
    : t_(std::make_unique<Transforms>())
{
    assert(std::has_single_bit(limbs) && limbs >= 32 && limbs <= nttMostLimbs && nb <= limbs);
    t_->road = &road;
    t_->limbs = limbs;
    t_->nb = nb;
    t_->logLength = static_cast<unsigned>(std::countr_zero(2 * limbs));
    Cores cores;
    budgetFor(cores, 2 * limbs, threads);
    for (int k = 0; k < 3; ++k) {
        const TablesOf forward(k, t_->logLength, false, cores);
        const NttPlan& plan = forward.plan();
        t_->values[k] = Values(plan.rows * plan.pitch);
        u32* y = t_->values[k].get();
        columnsOf(road, plan, b, nb, y, cores);
        shared(cores, plan.rows, [&](std::size_t from, std::size_t to) { road.forwardRows(plan, y, from, to); });
    }
}

NttKept::~NttKept() = default;
NttKept::NttKept(NttKept&&) noexcept = default;
NttKept& NttKept::operator=(NttKept&&) noexcept = default;

void nttMulMod(mp_limb_t* rp, const mp_limb_t* a, std::size_t na, const NttKept& b, unsigned threads)
{
    const NttKept::Transforms& t = *b.t_;
    assert(na >= 1 && na <= t.limbs);
    u32* const kept[3] = {t.values[0].get(), t.values[1].get(), t.values[2].get()};
    const bool exact = na + t.nb <= t.limbs;
    product(rp, t.limbs, a, na, nullptr, t.nb, kept, t.logLength, !exact, threads, *t.road);
}

}  // namespace Module1
