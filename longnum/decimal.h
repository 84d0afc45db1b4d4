#pragma once
// The decimal digits of a large number, divide and conquer: the number is divided by a
// power of ten, and the quotient and the remainder are turned into digits on their own,
// the remainder padded with zeros to the power's width. The tree goes level by level on
// every part: while a level has fewer divisions than parts, each division takes its
// share of them; from there, each part takes the next division or leaf. A division by a
// wide power goes through its reciprocal (ReciprocalDivision), whose products run on the
// division's share, by kept transforms where the power is long enough.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/progress.h"
#include "longnum/mpz.h"
#include "longnum/reciprocal_division.h"

namespace Module1 {

class DecimalConverter {
public:
    // Plans the conversion of numbers of about this many digits, split until about
    // 'parts' pieces run at once. Its work adds to progress's total now and, as it goes,
    // to what is done: a unit for each digit that a division splits off or a leaf writes.
    DecimalConverter(std::size_t digits, unsigned parts, Progress* progress = nullptr);

    // Computes the powers of ten, and the reciprocals of the widest: text() does it
    // first if no one has, and it may run on a thread of its own before, as the number
    // itself is made.
    void prepare();

    // The digits of x, most significant first, without leading zeros ("0" for 0), and
    // after them 'zeros' zeros more. x is used up. Any x is right; one of about the size
    // given converts fastest.
    std::string text(Mpz x, std::size_t zeros = 0);

    // How many threads prepare() works on for a conversion on 'parts': the rest of the
    // parts are free for other work meanwhile, such as the number itself.
    static unsigned preparingThreads(unsigned parts);

private:
    struct Node;
    static std::size_t sharedLevels(unsigned parts);
    std::size_t powersBelow(const Mpz& x) const;
    char* subtree(Node& node);
    void divide(Mpz& x, std::size_t k, Mpz& q, Mpz& r, unsigned threads);
    void split(Node& node, std::vector<Node>& children, unsigned threads);
    std::size_t quotientBits(std::size_t k, std::size_t numberBits) const;
    bool atLeastPower(const Mpz& x, std::size_t k) const;
    std::size_t width(std::size_t k) const { return leafDigits_ << k; }
    void advance(std::int64_t units);

    Progress* progress_;
    unsigned parts_ = 1;
    std::size_t leafDigits_ = 0;
    // 10^width(k) = 5^width(k) * 2^width(k): only the odd factors are kept, so that the
    // divisions are by numbers of 70 % the size.
    std::vector<Mpz> fives_;
    // For the widest powers: the divisions by their reciprocals (null where there is
    // none), which refer to fives_.
    std::vector<std::unique_ptr<ReciprocalDivision>> divisions_;
    std::size_t digits_ = 0;
    std::size_t powers_ = 0;           // how many of fives_ prepare() computes
    bool prepared_ = false;
    std::int64_t units_ = 0;           // this conversion's share of the progress
    std::atomic<std::int64_t> done_{0};
};

// DecimalConverter(digits of x, parts).text(x).
std::string decimalText(Mpz x, unsigned parts, Progress* progress = nullptr);

}  // namespace Module1
