#include "longnum/decimal.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "longnum/parallel_mul.h"
#include "longnum/reciprocal_division.h"
#include "base/pulled.h"

namespace Module1 {
namespace {

// The digits of 0 <= x, none for 0, so that they end just before end; returns the first.
char* leaf(const Mpz& x, char* end)
{
    if (mpz_sgn(x.get()) == 0) return end;  // a padded zero is all padding
    std::vector<char> buffer(mpz_sizeinbase(x.get(), 10) + 2);
    mpz_get_str(buffer.data(), 10, x.get());
    const std::size_t length = std::strlen(buffer.data());
    std::memcpy(end - length, buffer.data(), length);
    return end - length;
}

// A level of the tree with this many nodes for each part or more is balanced enough to
// be shared out whole: each part then takes the next node's subtree.
constexpr std::size_t subtreesPerPart = 4;

// The fewest parts for which a division goes through its power's reciprocal: on one,
// GNU MP's own division is quicker.
constexpr unsigned barrettFrom = 2;

// The bits of a digit of the powers divided by (5^k, the odd part of 10^k), and of a
// decimal digit: log2(5) and log2(10).
constexpr double bitsPerFive = 2.321928094887362;
constexpr double bitsPerDigit = 3.3219280948873623;

}  // namespace

// A number still to be turned into digits: the quotient chain's (top: as many digits as
// it has) or a padded one (exactly width(k) digits), ending just before end.
struct DecimalConverter::Node {
    Mpz x;
    std::size_t k = 0;
    bool top = false;
    char* end = nullptr;
    char* first = nullptr;  // a top node written out: where its first digit went
};

DecimalConverter::DecimalConverter(std::size_t digits, unsigned parts, Progress* progress)
    : progress_(progress), parts_(std::max(parts, 1u))
{
    // The leaves go to mpz_get_str, which is fast on large numbers itself: about four
    // leaves a part are enough to keep every part busy. Deeper still while a leaf is
    // wider than twice the narrowest power whose divisions keep their transforms, and
    // beat GNU MP's own divisions inside mpz_get_str (ARCHITECTURE.md, "Measured
    // choices", for this and the next).
    std::size_t levels = 2;
    while ((std::size_t{1} << levels) < 16 * std::size_t{parts_}) ++levels;
    const auto mostLeafDigits = static_cast<std::size_t>(2 * ReciprocalDivision::keptFromBits / bitsPerFive);
    while ((digits >> levels) > mostLeafDigits) ++levels;
    // Leaves a little over their share, so that the widest power is a little over half
    // the number's width: the first quotient is then below it, and needs no second
    // division by it.
    leafDigits_ = std::max<std::size_t>(64, (digits >> levels) + 2);
    // Up to the narrowest power at least half the number's width, so that the first
    // division splits it near its middle.
    std::size_t powers = 1;
    while (2 * width(powers - 1) < digits) ++powers;
    // Each level of divisions, and the leaves, pass over every digit once.
    units_ = static_cast<std::int64_t>(digits * (powers + 1));
    if (progress_ != nullptr) progress_->addTotal(units_);
    digits_ = digits;
    powers_ = powers;
}

void DecimalConverter::prepare()
{
    if (prepared_) return;
    const std::size_t powers = powers_;
    Mpz p;
    mpz_ui_pow_ui(p.get(), 5, leafDigits_);
    for (std::size_t k = 0; k < powers; ++k) {
        if (progress_ != nullptr) progress_->check();
        // On the threads the preparation has: the widest square, of some tens of Mbit, is
        // on the way to the reciprocals.
        if (k > 0) p = parallelMul(fives_.back(), fives_.back(), preparingThreads(parts_));
        fives_.push_back(std::move(p));
    }
    // Reciprocals for the widest powers: those whose divisions get several parts (the top
    // levels, with fewer divisions than parts: level i's, by power powers - 1 - i, each
    // get parts / 2^i of them), and every one long enough for kept transforms. The
    // widest's by GNU MP's division, while the number itself is still being made; each
    // below it from the one above, its square, by a product. With two threads or more,
    // the next widest's by a division of its own beside the widest's, and the narrower
    // ones from it: they need not wait for the widest's, the longest of all.
    divisions_.resize(powers);
    std::size_t from = powers - std::min(powers, sharedLevels(parts_));
    while (from > 0 && bitsOf(fives_[from - 1]) >= ReciprocalDivision::keptFromBits) --from;
    // log2 of 10^digits, and a little over, for the estimate of the digits.
    const auto numberBits = static_cast<std::size_t>(static_cast<double>(digits_) * bitsPerDigit) + 64;
    const auto seed = [&](std::size_t k) {
        if (progress_ != nullptr) progress_->check();
        const std::size_t lambda = quotientBits(k, numberBits);
        divisions_[k] = std::make_unique<ReciprocalDivision>(fives_[k], ReciprocalDivision::reciprocalOf(fives_[k], lambda), lambda);
    };
    const auto narrower = [&](std::size_t below, unsigned threads) {
        for (std::size_t k = below; k-- > from;) {
            if (progress_ != nullptr) progress_->check();
            const ReciprocalDivision& square = *divisions_[k + 1];
            const std::size_t lambda = std::min(quotientBits(k, numberBits), square.quotientBits() - 2);
            divisions_[k] = std::make_unique<ReciprocalDivision>(
                fives_[k], ReciprocalDivision::reciprocalFromSquare(fives_[k], lambda, square, threads), lambda);
        }
    };
    const unsigned threads = preparingThreads(parts_);
    if (threads >= 2 && from + 2 <= powers) {
        pulled(2, 2, [&](std::size_t i) {
            seed(powers - 1 - i);
            if (i == 1) narrower(powers - 2, threads - 1);
        });
    } else if (from < powers) {
        seed(powers - 1);
        narrower(powers - 1, threads);
    }
    prepared_ = true;
}

// The quotient bits a step for the reciprocal of P = 5^w, w = width(k), of m bits. A
// padded number below 10^(2w) has A < 2^w P^2 < 2^(w + 2m), a quotient of up to L = w + m
// + 1 bits; the widest power also divides the whole number, of up to numberBits bits.
// lambda is half of L and a little: the division then goes in two steps of half the
// size, and the reciprocal, found by GNU MP's own division while the number is made,
// costs half as much. The widest power's, the longest of them and used by one division
// alone, is for a third of L, in three steps, so that it is made within the product it
// runs beside (ARCHITECTURE.md, "Measured choices").
std::size_t DecimalConverter::quotientBits(std::size_t k, std::size_t numberBits) const
{
    const std::size_t m = bitsOf(fives_[k]), w = width(k);
    std::size_t l = w + m + 1;
    if (k + 1 == fives_.size() && numberBits > w + m) l = std::max(l, numberBits - w - m + 2);
    return (k + 1 == fives_.size() ? l / 3 : l / 2) + 64;
}

std::size_t DecimalConverter::sharedLevels(unsigned parts)
{
    std::size_t levels = 0;
    while ((parts >> levels) >= barrettFrom) ++levels;
    return levels;
}

unsigned DecimalConverter::preparingThreads(unsigned parts)
{
    return static_cast<unsigned>(std::max<std::size_t>(1, sharedLevels(parts)));
}

std::string DecimalConverter::text(Mpz x, std::size_t zeros)
{
    prepare();
    if (mpz_sgn(x.get()) == 0) return "0";
    const std::size_t k = powersBelow(x);
    std::string text;
    char* first = nullptr;
    if (k == 0) {
        text.resize(mpz_sizeinbase(x.get(), 10) + zeros, '0');  // exact or one too many
        first = leaf(x, text.data() + text.size() - zeros);
        advance(static_cast<std::int64_t>(text.size() - zeros));
    } else {
        // The first division before the text is made: the two never need memory at once.
        Mpz q, r;
        divide(x, k - 1, q, r, parts_);
        // Where the quotient is below the widest power, as it is when the number's width
        // is near twice the power's, no division is by that power again.
        if (k == fives_.size() && !atLeastPower(q, k - 1)) {
            divisions_.pop_back();  // before the power it divides by
            fives_.pop_back();
        }
        text.resize(width(k - 1) + mpz_sizeinbase(q.get(), 10) + zeros, '0');
        char* const end = text.data() + text.size() - zeros;
        first = end - width(k - 1);  // where a quotient of no digits would leave it
        std::vector<Node> level(2);
        level[0] = {std::move(q), 0, true, end - width(k - 1), nullptr};
        level[1] = {std::move(r), k - 1, false, end, nullptr};
        // Level by level, each node on its share of the parts, while there are fewer
        // nodes than subtreesPerPart a part.
        while (!level.empty() && level.size() < subtreesPerPart * parts_) {
            const std::size_t n = level.size();
            const unsigned at = static_cast<unsigned>(std::min<std::size_t>(n, parts_));
            std::vector<std::vector<Node>> children(n);
            pulled(at, n, [&](std::size_t i) {
                const unsigned share = static_cast<unsigned>(parts_ / at + (i < parts_ % at));
                split(level[i], children[i], n < parts_ ? share : 1);
            });
            for (const Node& node : level)
                if (node.first != nullptr) first = node.first;
            std::vector<Node> next;
            for (auto& c : children)
                for (auto& node : c) next.push_back(std::move(node));
            level = std::move(next);
        }
        // The rest, subtree by subtree, each part taking the next.
        std::vector<char*> firsts(level.size(), nullptr);
        pulled(parts_, level.size(), [&](std::size_t i) { firsts[i] = subtree(level[i]); });
        for (char* f : firsts)
            if (f != nullptr) first = f;
    }
    text.erase(0, static_cast<std::size_t>(first - text.data()));
    // The units were counted ahead from an estimate of the length: the rest, now.
    advance(std::max<std::int64_t>(0, units_ - done_.load()));
    return text;
}

// One node of a level: divided into its children, or written out as a leaf.
void DecimalConverter::split(Node& node, std::vector<Node>& children, unsigned threads)
{
    if (node.top) {
        const std::size_t k = powersBelow(node.x);
        if (k == 0) {
            node.first = leaf(node.x, node.end);
            advance(node.end - node.first);
            return;
        }
        Mpz q, r;
        divide(node.x, k - 1, q, r, threads);
        children.push_back({std::move(q), 0, true, node.end - width(k - 1), nullptr});
        children.push_back({std::move(r), k - 1, false, node.end, nullptr});
        return;
    }
    if (node.k == 0) {
        std::fill(node.end - width(0), leaf(node.x, node.end), '0');
        advance(static_cast<std::int64_t>(width(0)));
        return;
    }
    Mpz q, r;
    divide(node.x, node.k - 1, q, r, threads);
    children.push_back({std::move(q), node.k - 1, false, node.end - width(node.k - 1), nullptr});
    children.push_back({std::move(r), node.k - 1, false, node.end, nullptr});
}

// x = q * 10^w + r with w = width(k), through the odd part of the power: the low w bits
// of x are the low bits of r as they stand, and the rest, A = floor(x / 2^w), is divided
// by P = 5^w.
//
// With a reciprocal, on several threads or by kept transforms, by its steps, as long
// division does by digits: the quotient comes lambda - 1 bits at a time from the top,
// each step dividing the remainder so far, below P, with the next bits of A below it,
// which keeps every step's dividend below 2^(m + lambda - 1).
void DecimalConverter::divide(Mpz& x, std::size_t k, Mpz& q, Mpz& r, unsigned threads)
{
    if (progress_ != nullptr) progress_->check();
    const std::size_t w = width(k);
    Mpz low, high;
    mpz_tdiv_r_2exp(low.get(), x.get(), w);
    mpz_tdiv_q_2exp(high.get(), x.get(), w);
    x.release();  // before the division takes its own memory
    const Mpz& p = fives_[k];
    const ReciprocalDivision* d = k < divisions_.size() ? divisions_[k].get() : nullptr;
    if (d != nullptr && (threads >= barrettFrom || d->keeps())) {
        const std::size_t lambda = d->quotientBits();
        const std::size_t m = bitsOf(p), n = bitsOf(high);
        std::size_t at = n > m + lambda - 1 ? n - (m + lambda - 1) : 0;  // the bits of A still below
        Mpz t;
        mpz_tdiv_q_2exp(t.get(), high.get(), at);
        d->step(t, q, r, threads);
        while (at > 0) {
            if (progress_ != nullptr) progress_->check();
            const std::size_t next = at > lambda - 1 ? at - (lambda - 1) : 0;
            Mpz bits, part;
            mpz_tdiv_q_2exp(bits.get(), high.get(), next);
            mpz_tdiv_r_2exp(bits.get(), bits.get(), at - next);
            mpz_mul_2exp(t.get(), r.get(), at - next);
            mpz_add(t.get(), t.get(), bits.get());
            d->step(t, part, r, threads);
            mpz_mul_2exp(q.get(), q.get(), at - next);
            mpz_add(q.get(), q.get(), part.get());
            at = next;
        }
    } else {
        mpz_tdiv_qr(q.get(), r.get(), high.get(), p.get());
    }
    high.release();
    mpz_mul_2exp(r.get(), r.get(), w);
    mpz_add(r.get(), r.get(), low.get());
    advance(static_cast<std::int64_t>(2 * w));
}

// x >= 10^width(k), that is x div 2^width(k) >= 5^width(k).
bool DecimalConverter::atLeastPower(const Mpz& x, std::size_t k) const
{
    const std::size_t w = width(k);
    const std::size_t bits = bitsOf(x);
    const std::size_t powerBits = w + bitsOf(fives_[k]);
    if (bits != powerBits) return bits > powerBits;
    Mpz high;
    mpz_tdiv_q_2exp(high.get(), x.get(), w);
    return mpz_cmp(high.get(), fives_[k].get()) >= 0;
}

// How many of the powers x reaches: 10^width(k - 1) <= x < 10^width(k) for the answer k
// (below the widest power).
std::size_t DecimalConverter::powersBelow(const Mpz& x) const
{
    std::size_t k = 0;
    while (k < fives_.size() && atLeastPower(x, k)) ++k;
    return k;
}

// A node's whole subtree on this thread; where the quotient chain's first digit went,
// if the chain is in it.
char* DecimalConverter::subtree(Node& node)
{
    std::vector<Node> children;
    split(node, children, 1);
    char* first = node.first;
    for (Node& child : children)
        if (char* f = subtree(child)) first = f;
    return first;
}

void DecimalConverter::advance(std::int64_t units)
{
    done_.fetch_add(units);
    if (progress_ == nullptr) return;
    progress_->add(units);
    progress_->check();
}

std::string decimalText(Mpz x, unsigned parts, Progress* progress)
{
    const std::size_t digits = mpz_sizeinbase(x.get(), 10);
    return DecimalConverter(digits, parts, progress).text(std::move(x));
}

}  // namespace Module1
