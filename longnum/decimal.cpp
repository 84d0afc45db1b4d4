#include "longnum/decimal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

}  // namespace

DecimalConverter::DecimalConverter(std::size_t digits, unsigned parts, Progress* progress) : progress_(progress)
{
    parts = std::max(parts, 1u);
    // The leaves go to mpz_get_str, which is fast on large numbers itself: about four
    // leaves a part are enough to keep every part busy.
    std::size_t levels = 2;
    while ((std::size_t{1} << levels) < 16 * std::size_t{parts}) ++levels;
    leafDigits_ = std::max<std::size_t>(64, digits >> levels);
    // Up to the widest power that is at most half the number's width, so that the first
    // division splits it near its middle.
    std::size_t powers = 1;
    while (4 * width(powers - 1) <= digits) ++powers;
    // Each level of divisions, and the leaves, pass over every digit once.
    units_ = static_cast<std::int64_t>(digits * (powers + 1));
    if (progress_ != nullptr) progress_->addTotal(units_);
    Mpz p;
    mpz_ui_pow_ui(p.get(), 5, leafDigits_);
    for (std::size_t k = 0; k < powers; ++k) {
        if (progress_ != nullptr) progress_->check();
        if (k > 0) mpz_mul(p.get(), fives_.back().get(), fives_.back().get());
        fives_.push_back(std::move(p));
    }
    // Threads are split off down to the depth that gives about 'parts' of them.
    while ((std::uint64_t{1} << spawnDepth_) < 2 * std::uint64_t{parts}) ++spawnDepth_;
}

std::string DecimalConverter::text(Mpz x)
{
    if (mpz_sgn(x.get()) == 0) return "0";
    const std::size_t k = powersBelow(x);
    std::string text;
    char* first = nullptr;
    if (k == 0) {
        text.resize(mpz_sizeinbase(x.get(), 10));  // exact or one too many
        first = leaf(x, text.data() + text.size());
    } else {
        // The first division before the text is made: the two never need memory at once.
        Mpz q, r;
        divide(x, k - 1, q, r);
        // Where the quotient is below the widest power, as it is when the number's width
        // is near twice the power's, no division is by that power again.
        if (k == fives_.size() && !atLeastPower(q, k - 1)) fives_.pop_back();
        text.resize(width(k - 1) + mpz_sizeinbase(q.get(), 10));
        first = halves(std::move(q), std::move(r), k - 1, text.data() + text.size(), 0);
    }
    text.erase(0, static_cast<std::size_t>(first - text.data()));
    if (k == 0) advance(static_cast<std::int64_t>(text.size()));
    // The units were counted ahead from an estimate of the length: the rest, now.
    advance(std::max<std::int64_t>(0, units_ - done_.load()));
    return text;
}

// x = q * 10^width(k) + r, through the odd part of the power: the low width(k) bits of x
// are the low bits of r as they stand.
void DecimalConverter::divide(Mpz& x, std::size_t k, Mpz& q, Mpz& r)
{
    if (progress_ != nullptr) progress_->check();
    const std::size_t w = width(k);
    Mpz low, high;
    mpz_tdiv_r_2exp(low.get(), x.get(), w);
    mpz_tdiv_q_2exp(high.get(), x.get(), w);
    x.release();  // before the division takes its own memory
    mpz_tdiv_qr(q.get(), r.get(), high.get(), fives_[k].get());
    high.release();
    mpz_mul_2exp(r.get(), r.get(), w);
    mpz_add(r.get(), r.get(), low.get());
    advance(static_cast<std::int64_t>(2 * w));
}

// x >= 10^width(k), that is x div 2^width(k) >= 5^width(k).
bool DecimalConverter::atLeastPower(const Mpz& x, std::size_t k) const
{
    const std::size_t w = width(k);
    const std::size_t bits = mpz_sizeinbase(x.get(), 2);
    const std::size_t powerBits = w + mpz_sizeinbase(fives_[k].get(), 2);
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

// Writes the digits of x so that the last one is just before end; returns the first.
char* DecimalConverter::top(Mpz x, char* end, unsigned depth)
{
    const std::size_t k = powersBelow(x);
    if (k == 0) {
        char* first = leaf(x, end);
        advance(end - first);
        return first;
    }
    Mpz q, r;
    divide(x, k - 1, q, r);
    return halves(std::move(q), std::move(r), k - 1, end, depth);
}

// The quotient and the remainder of a division by 10^width(k), side by side; the
// quotient is below 10^width(k + 1), so its own first division is by a smaller power.
char* DecimalConverter::halves(Mpz q, Mpz r, std::size_t k, char* end, unsigned depth)
{
    char* first = nullptr;
    bothOf(depth < spawnDepth_, [&] { padded(std::move(r), k, end, depth + 1); },
           [&] { first = top(std::move(q), end - width(k), depth + 1); });
    return first;
}

// Exactly width(k) digits, zeros in front, ending just before end; x < 10^width(k).
void DecimalConverter::padded(Mpz x, std::size_t k, char* end, unsigned depth)
{
    if (k == 0) {
        std::fill(end - width(0), leaf(x, end), '0');
        advance(static_cast<std::int64_t>(width(0)));
        return;
    }
    Mpz q, r;
    divide(x, k - 1, q, r);
    bothOf(depth < spawnDepth_, [&] { padded(std::move(r), k - 1, end, depth + 1); },
           [&] { padded(std::move(q), k - 1, end - width(k - 1), depth + 1); });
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
