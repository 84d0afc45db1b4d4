#pragma once
// The decimal digits of a large number, divide and conquer: the number is divided by a
// power of ten, and the quotient and the remainder are turned into digits on their own
// threads, the remainder padded with zeros to the power's width.
#include <atomic>
#include <string>
#include <vector>

#include "core/progress.h"
#include "longnum/mpz.h"

namespace Module1 {

class DecimalConverter {
public:
    // Computes the powers of ten for numbers of about this many digits, split until
    // about 'parts' pieces run at once. The work adds to progress's total and, as it goes,
    // to what is done: a unit for each digit that a division splits off or a leaf writes.
    DecimalConverter(std::size_t digits, unsigned parts, Progress* progress = nullptr);

    // The digits of x, most significant first, without leading zeros ("0" for 0). x is
    // used up. Any x is right; one of about the size given converts fastest.
    std::string text(Mpz x);

private:
    std::size_t powersBelow(const Mpz& x) const;
    char* top(Mpz x, char* end, unsigned depth);
    char* halves(Mpz q, Mpz r, std::size_t k, char* end, unsigned depth);
    void padded(Mpz x, std::size_t k, char* end, unsigned depth);
    void divide(Mpz& x, std::size_t k, Mpz& q, Mpz& r);
    bool atLeastPower(const Mpz& x, std::size_t k) const;
    std::size_t width(std::size_t k) const { return leafDigits_ << k; }
    void advance(std::int64_t units);

    Progress* progress_;
    std::size_t leafDigits_ = 0;
    // 10^width(k) = 5^width(k) * 2^width(k): only the odd factors are kept, so that the
    // divisions are by numbers of 70 % the size.
    std::vector<Mpz> fives_;
    unsigned spawnDepth_ = 0;
    std::int64_t units_ = 0;           // this conversion's share of the progress
    std::atomic<std::int64_t> done_{0};
};

// DecimalConverter(digits of x, parts).text(x).
std::string decimalText(Mpz x, unsigned parts, Progress* progress = nullptr);

}  // namespace Module1
