#include "longnum/modulo.h"

#include <algorithm>
#include <cstring>

#include "core/output.h"
#include "longnum/mpz.h"

namespace Module1 {

// The sum of bytes, each at its weight, kept below m as they come.
class RemainderOf::Sum {
public:
    explicit Sum(const std::vector<std::uint32_t>& radices)
    {
        mpz_set_ui(m_.get(), 1);
        for (std::uint32_t r : radices) mpz_mul_ui(m_.get(), m_.get(), r);
        mpz_set_ui(power_.get(), 1);
    }

    // Adds the n bytes at p, standing at the weight power, and moves the power past them.
    void add(const std::uint8_t* p, std::size_t n)
    {
        if (n == 0) return;
        // Zero bytes only move the power: a long run of them costs one multiplication a chunk.
        if (!allZero(p, n)) {
            Mpz value;
            mpz_import(value.get(), n, -1, 1, 0, 0, p);
            mpz_mod(value.get(), value.get(), m_.get());
            mpz_addmul(sum_.get(), value.get(), power_.get());
            mpz_mod(sum_.get(), sum_.get(), m_.get());
        }
        mpz_mul(power_.get(), power_.get(), shiftBy(n).get());
        mpz_mod(power_.get(), power_.get(), m_.get());
    }

    const Mpz& sum() const { return sum_; }

private:
    // Each byte equal to the one after it, and the first 0: memcmp goes through them fast.
    static bool allZero(const std::uint8_t* p, std::size_t n) { return p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0; }

    // 256^n mod m; the one of a whole chunk is kept.
    const Mpz& shiftBy(std::size_t n)
    {
        Mpz& shift = n == outputChunk ? chunkShift_ : otherShift_;
        if (&shift == &otherShift_ || !haveChunkShift_) {
            mpz_set_ui(shift.get(), 0);
            mpz_setbit(shift.get(), 8 * n);
            mpz_mod(shift.get(), shift.get(), m_.get());
            haveChunkShift_ = haveChunkShift_ || n == outputChunk;
        }
        return shift;
    }

    Mpz m_, sum_, power_, chunkShift_, otherShift_;
    bool haveChunkShift_ = false;
};

RemainderOf::RemainderOf(const std::vector<std::uint32_t>& radices) : sum_(std::make_unique<Sum>(radices))
{
    chunk_.reserve(outputChunk);
}

RemainderOf::~RemainderOf() = default;

void RemainderOf::add(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        if (chunk_.empty() && size >= outputChunk) {  // a whole chunk where it lies
            sum_->add(data, outputChunk);
            data += outputChunk;
            size -= outputChunk;
            continue;
        }
        const std::size_t n = std::min(size, outputChunk - chunk_.size());
        chunk_.insert(chunk_.end(), data, data + n);
        data += n;
        size -= n;
        if (chunk_.size() == outputChunk) {
            sum_->add(chunk_.data(), chunk_.size());
            chunk_.clear();
        }
    }
}

SL RemainderOf::digits()
{
    sum_->add(chunk_.data(), chunk_.size());
    chunk_.clear();
    const Mpz& sum = sum_->sum();
    SL digits((mpz_sizeinbase(sum.get(), 2) + 7) / 8);
    std::size_t count = 0;
    mpz_export(digits.data(), &count, -1, 1, 0, 0, sum.get());
    digits.resize(count);  // zero is the empty array
    return digits;
}

}  // namespace Module1
