#pragma once
// A .gz2 stream's bits, joined from the runs its pieces made, on their way out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/cores.h"
#include "formats/steady_output.h"
#include "formats/ternary_kernels.h"

namespace Module1 {

// The stream's bits on their way out, a batch at a time; the bits of a last word that is
// not yet whole wait for the next batch.
class BitOutput {
public:
    explicit BitOutput(Output& out) : out_(out) {}
    bool failed() const { return out_.failed(); }
    // The runs one after the other, each shifted into its place on a core of its own: a word
    // inside a run's place is its alone, and the words where two runs meet are joined after.
    void appendAll(const std::vector<const BitRun*>& runs, Cores& cores)
    {
        std::vector<std::uint64_t> start(runs.size() + 1);
        start[0] = static_cast<std::uint64_t>(used_);  // the waiting bits come first
        for (std::size_t k = 0; k < runs.size(); ++k) start[k + 1] = start[k] + runs[k]->bits();
        const std::uint64_t end = start.back();
        joined_.assign(static_cast<std::size_t>(end / 64 + 2), 0);
        std::vector<std::uint64_t> first(runs.size()), last(runs.size());
        cores.run(runs.size(), [&](unsigned k) {
            const BitRun& r = *runs[k];
            const std::size_t m = r.full + (r.used > 0 ? 1 : 0);  // its words, the tail last
            const auto word = [&r](std::size_t i) { return i < r.full ? r.words[i] : r.tail; };
            const unsigned shift = static_cast<unsigned>(start[k] % 64);
            const std::size_t w0 = static_cast<std::size_t>(start[k] / 64), wl = static_cast<std::size_t>((start[k + 1] - 1) / 64);
            // Output word w0 + i takes word i shifted up and what word i - 1 had above.
            const auto at = [&](std::size_t i) {
                const std::uint64_t low = i < m ? word(i) << shift : 0;
                const std::uint64_t high = i > 0 && shift > 0 ? word(i - 1) >> (64 - shift) : 0;
                return low | high;
            };
            first[k] = at(0);
            for (std::size_t w = w0 + 1; w < wl; ++w) joined_[w] = at(w - w0);
            last[k] = wl > w0 ? at(wl - w0) : 0;
        });
        joined_[0] |= tail_;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            joined_[static_cast<std::size_t>(start[k] / 64)] |= first[k];
            const std::size_t wl = static_cast<std::size_t>((start[k + 1] - 1) / 64);
            if (wl > start[k] / 64) joined_[wl] |= last[k];
        }
        const std::size_t whole = static_cast<std::size_t>(end / 64);
        // The bytes of the waiting word that a flush gave out are in the first word again.
        const std::size_t from = whole > 0 ? sent_ : 0;
        out_.write(reinterpret_cast<const std::uint8_t*>(joined_.data()) + from, whole * 8 - from);
        if (whole > 0) sent_ = 0;
        tail_ = end % 64 != 0 ? joined_[whole] : 0;
        used_ = static_cast<unsigned>(end % 64);
    }

    // The whole bytes of the waiting bits; they stay in the word, which they begin.
    void flush()
    {
        const std::uint8_t* bytes = tailBytes();
        out_.write(bytes + sent_, used_ / 8 - sent_);
        sent_ = used_ / 8;
    }

    // The terminator, and the last byte filled up with 0s.
    void finish()
    {
        tail_ |= std::uint64_t{1} << used_;  // fewer than 64 bits wait: the terminator fits
        const std::uint8_t* bytes = tailBytes();
        out_.write(bytes + sent_, (used_ + 1 + 7) / 8 - sent_);
        tail_ = 0;
        used_ = 0;
        sent_ = 0;
    }

private:
    // The waiting word as bytes, little-endian: the first bits are the low ones.
    const std::uint8_t* tailBytes()
    {
        std::memcpy(last_, &tail_, 8);
        return last_;
    }

    SteadyOutput out_;
    std::uint64_t tail_ = 0;  // the bits waiting for a whole word, the first lowest
    unsigned used_ = 0;
    unsigned sent_ = 0;  // of its bytes, those a flush gave out already
    std::uint8_t last_[8] = {};
    std::vector<std::uint64_t> joined_;  // a batch's runs, in place
};

}  // namespace Module1
