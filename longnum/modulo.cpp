#include "longnum/modulo.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
        mpz_setbit(pieceShift_.get(), 8 * pieceBytes);
        mpz_mod(pieceShift_.get(), pieceShift_.get(), m_.get());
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

    // Whole chunks, k of them from p on: each one's value modulo m side by side on the crew,
    // then each put at its weight in turn, which is short.
    void addChunks(const std::vector<const std::uint8_t*>& chunks, Cores& cores)
    {
        const std::size_t k = chunks.size();
        std::vector<Mpz> values(k);
        std::vector<char> zero(k);
        const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(k, cores.parts()));
        cores.run(parts, [&](unsigned part) {
            Mpz piece;
            for (std::size_t j = part; j < k; j += parts) {
                const std::uint8_t* chunk = chunks[j];
                zero[j] = allZero(chunk, outputChunk);
                if (!zero[j]) chunkModulo(chunk, values[j], piece);
            }
        });
        const Mpz& shift = shiftBy(outputChunk);
        for (std::size_t j = 0; j < k; ++j) {
            if (!zero[j]) {
                mpz_addmul(sum_.get(), values[j].get(), power_.get());
                mpz_mod(sum_.get(), sum_.get(), m_.get());
            }
            mpz_mul(power_.get(), power_.get(), shift.get());
            mpz_mod(power_.get(), power_.get(), m_.get());
        }
    }

    const Mpz& sum() const { return sum_; }

private:
    // A chunk's value modulo m, from its top down a few KiB at a time: no step needs more
    // than a little memory, so that cores side by side never wait on the system's.
    void chunkModulo(const std::uint8_t* chunk, Mpz& value, Mpz& piece) const
    {
        mpz_set_ui(value.get(), 0);
        for (std::size_t at = outputChunk; at > 0; at -= pieceBytes) {
            mpz_mul(value.get(), value.get(), pieceShift_.get());
            mpz_import(piece.get(), pieceBytes, -1, 1, 0, 0, chunk + at - pieceBytes);
            mpz_add(value.get(), value.get(), piece.get());
            mpz_mod(value.get(), value.get(), m_.get());
        }
    }

    static constexpr std::size_t pieceBytes = 4096;
    static_assert(outputChunk % pieceBytes == 0);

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
    Mpz pieceShift_;  // 256^pieceBytes mod m
    bool haveChunkShift_ = false;
};

RemainderOf::RemainderOf(const std::vector<std::uint32_t>& radices, unsigned threads)
    : sum_(std::make_unique<Sum>(radices))
{
    cores_.set(threads);
    chunk_.reserve(outputChunk);
}

RemainderOf::~RemainderOf() = default;

void RemainderOf::add(const std::uint8_t* data, std::size_t size)
{
    // The chunk gathered so far, once full, goes with the whole chunks that follow it
    // where they lie: all of them side by side on the crew.
    std::vector<const std::uint8_t*> chunks;
    if (!chunk_.empty()) {
        const std::size_t n = std::min(size, outputChunk - chunk_.size());
        chunk_.insert(chunk_.end(), data, data + n);
        data += n;
        size -= n;
        if (chunk_.size() < outputChunk) return;
        chunks.push_back(chunk_.data());
    }
    for (; size >= outputChunk; data += outputChunk, size -= outputChunk) chunks.push_back(data);
    if (!chunks.empty()) sum_->addChunks(chunks, cores_);
    chunk_.clear();
    chunk_.insert(chunk_.end(), data, data + size);
}

SL RemainderOf::digits()
{
    sum_->add(chunk_.data(), chunk_.size());
    chunk_.clear();
    cores_.release();
    const Mpz& sum = sum_->sum();
    SL digits((mpz_sizeinbase(sum.get(), 2) + 7) / 8);
    std::size_t count = 0;
    mpz_export(digits.data(), &count, -1, 1, 0, 0, sum.get());
    digits.resize(count);  // zero is the empty array
    return digits;
}

}  // namespace Module1
