#include "formats/ternary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/cores.h"
#include "formats/ternary_kernels.h"

namespace Module1 {
namespace {

// How much input one pass over every core takes at the most, so that the memory stays
// the same at any size and thread count, and the least a core is given, below which a
// thread costs more than it saves.
constexpr std::size_t packBatch = std::size_t{4} << 20;
constexpr std::size_t restoreBatch = std::size_t{4} << 20;
constexpr std::size_t restorePiece = std::size_t{64} << 10;  // its values take up to 8 times that
constexpr std::size_t smallestPiece = std::size_t{256} << 10;

// The pieces of a batch: as many as there are parts, none smaller than the least.
std::size_t piecesOf(std::size_t n, unsigned parts, std::size_t least)
{
    return std::clamp<std::size_t>(n / std::max<std::size_t>(least, 1), 1, parts);
}

// Input gathered from small feeds into a batch; feeds of a whole batch go as they are.
class Batcher {
public:
    explicit Batcher(std::size_t size) : size_(size) {}
    std::size_t size() const { return size_; }
    void resize(std::size_t size) { size_ = size; }

    // Hands the bytes to run in batches of the batch's size at the most, in order.
    template <class Run>
    void take(const std::uint8_t* data, std::size_t n, const Run& run)
    {
        while (n > 0) {
            if (pending_.empty() && n >= size_) {
                run(data, size_);
                data += size_;
                n -= size_;
                continue;
            }
            const std::size_t k = std::min(n, size_ - pending_.size());
            pending_.insert(pending_.end(), data, data + k);
            data += k;
            n -= k;
            if (pending_.size() == size_) flush(run);
        }
    }
    template <class Run>
    void flush(const Run& run)
    {
        if (!pending_.empty()) run(pending_.data(), pending_.size());
        pending_.clear();
    }
    const std::vector<std::uint8_t>& pending() const { return pending_; }

private:
    std::size_t size_;
    std::vector<std::uint8_t> pending_;
};

// An output that takes nothing more once a write to it has failed.
class SteadyOutput {
public:
    explicit SteadyOutput(Output& out) : out_(out) {}
    bool failed() const { return failed_; }
    void write(const std::uint8_t* data, std::size_t n)
    {
        if (!failed_ && n > 0 && !out_.write(data, n)) failed_ = true;
    }
    void writeAll(const std::vector<Span>& spans, Cores& cores)
    {
        if (!failed_ && !out_.writeAll(spans, cores)) failed_ = true;
    }

private:
    Output& out_;
    bool failed_ = false;
};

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

// Packs as the bytes come, on every core it is given, counting the values for the plot;
// a byte above 2 stops the packing there, and only the counting goes on. The bits are
// the same for any feed and any number of threads: each piece is coded on its own, and
// joining the pieces is a shift.
class Gzip2Packer final : public Codec {
public:
    explicit Gzip2Packer(Output& out) : bits_(out) { setThreads(1, 0); }

    void setThreads(unsigned threads, std::size_t piece) override
    {
        cores_.set(threads);
        least_ = piece != 0 ? piece : smallestPiece;
        batch_.resize(piece != 0 ? piece * cores_.parts() : packBatch);
        runs_.resize(cores_.parts());
    }

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        if (status_ != Status::ok) {
            count(data, n);
            return status_;
        }
        const auto packing = [this](const std::uint8_t* p, std::size_t k) { pack(p, k); };
        batch_.take(data, n, packing);
        // A refusal is known at once, also in bytes still waiting for their batch.
        if (status_ == Status::ok && !batch_.pending().empty() && anyAbove2(data, n)) batch_.flush(packing);
        return status_;
    }

    Status flush() override
    {
        batch_.flush([this](const std::uint8_t* p, std::size_t k) { pack(p, k); });
        if (status_ != Status::ok) return status_;
        bits_.flush();
        if (bits_.failed()) status_ = Status::writeFailed;
        return status_;
    }

    Status finish() override
    {
        batch_.flush([this](const std::uint8_t* p, std::size_t k) { pack(p, k); });
        cores_.release();
        if (status_ != Status::ok) return status_;
        bits_.finish();
        if (bits_.failed()) status_ = Status::writeFailed;
        return status_;
    }

    bool counts(Counts& counts) const override
    {
        counts = counts_;
        counts[1] += ones_;
        counts[2] += twos_;
        counts[0] += plain_ - ones_ - twos_;
        for (std::uint8_t b : batch_.pending()) ++counts[b];  // waiting for their batch, and counted
        return true;
    }

private:
    struct Piece {
        BitRun run;
        std::size_t taken = 0;
        std::uint64_t ones = 0, twos = 0;
    };

    void count(const std::uint8_t* data, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) ++counts_[data[i]];
    }

    // The pieces side by side, then joined in order; after a byte above 2 only counted.
    void pack(const std::uint8_t* data, std::size_t n)
    {
        if (status_ != Status::ok) {
            count(data, n);
            return;
        }
        const std::size_t pieces = piecesOf(n, cores_.parts(), least_);
        const std::size_t each = (n + pieces - 1) / pieces;
        const PackRun code = packRun();
        cores_.run(pieces, [&](unsigned k) {
            Piece& piece = runs_[k];
            const std::size_t from = std::min(n, k * each), to = std::min(n, from + each);
            piece.run.clear();
            piece.run.reserveFor(to - from);
            piece.ones = piece.twos = 0;
            piece.taken = code(data + from, to - from, piece.run, piece.ones, piece.twos);
        });
        // The pieces up to the first with a byte above 2, that one's bits before it included.
        std::vector<const BitRun*> sound;
        std::size_t refused = n;
        for (std::size_t k = 0; k < pieces && refused == n; ++k) {
            const Piece& piece = runs_[k];
            const std::size_t from = std::min(n, k * each), to = std::min(n, from + each);
            if (piece.run.bits() > 0) sound.push_back(&piece.run);
            ones_ += piece.ones;
            twos_ += piece.twos;
            plain_ += piece.taken;
            if (from + piece.taken < to) refused = from + piece.taken;
        }
        bits_.appendAll(sound, cores_);
        if (refused < n) {
            status_ = Status::notTernary;
            count(data + refused, n - refused);
        } else if (bits_.failed()) {
            status_ = Status::writeFailed;
        }
    }

    BitOutput bits_;
    Cores cores_;
    std::size_t least_ = smallestPiece;
    Batcher batch_{packBatch};
    std::vector<Piece> runs_;
    Counts counts_ = Counts(256);
    std::uint64_t ones_ = 0, twos_ = 0, plain_ = 0;  // of the bytes packed
    Status status_ = Status::ok;
};

// The values on their way out, the last one always held back: the last value of a stream
// is its terminator.
class HeldBack {
public:
    explicit HeldBack(Output& out) : out_(out) {}
    bool failed() const { return out_.failed(); }
    // The spans of a round in order, written at once; the last value of them waits.
    void putAll(std::vector<Span>& spans, Cores& cores)
    {
        std::erase_if(spans, [](const Span& s) { return s.size == 0; });
        if (spans.empty()) return;
        const std::uint8_t last = spans.back().data[spans.back().size - 1];
        spans.back().size -= 1;
        if (held_) {
            waiting_ = last_;
            spans.insert(spans.begin(), Span{&waiting_, 1, spans.front().part});
        }
        out_.writeAll(spans, cores);
        last_ = last;
        held_ = true;
    }
    // Whether the stream ended in its terminator, which is dropped.
    bool terminated() const { return held_ && last_ == 1; }

private:
    SteadyOutput out_;
    std::uint8_t last_ = 0;
    std::uint8_t waiting_ = 0;  // the last value before, on its way out
    bool held_ = false;
};

// A code is k bits 0 and a bit 1: k = 0 is the value 1, k = 1 the value 0, and every
// pair of 0s before that is a value 2; 0s with no 1 after them give nothing. A piece of
// the stream restores on its own from its first 1 bit on: only the 0s before that wait
// for the pieces before it. So pieces restore side by side, and are joined in order.
class Gzip2Restorer final : public Codec {
public:
    explicit Gzip2Restorer(Output& out) : values_(out) { setThreads(1, 0); }

    void setThreads(unsigned threads, std::size_t piece) override
    {
        cores_.set(threads);
        // A round of pieces is half a MiB at least, so that few cores do not wait on each
        // other too often; on many, each piece is small enough for its core's cache.
        piece_ = piece != 0 ? piece : std::max(restorePiece, (std::size_t{512} << 10) / cores_.parts());
        batch_.resize(piece != 0 ? piece * cores_.parts() : restoreBatch);
        pieces_.resize(cores_.parts());
    }

    Status feed(const std::uint8_t* data, std::size_t n) override
    {
        if (values_.failed()) return Status::writeFailed;
        batch_.take(data, n, [this](const std::uint8_t* p, std::size_t k) { restore(p, k); });
        return values_.failed() ? Status::writeFailed : Status::ok;
    }

    // Every value but the last, which may be the terminator.
    Status flush() override
    {
        batch_.flush([this](const std::uint8_t* p, std::size_t k) { restore(p, k); });
        return values_.failed() ? Status::writeFailed : Status::ok;
    }

    // A stream that ends in no terminator is damaged; the last value goes in any case.
    Status finish() override
    {
        batch_.flush([this](const std::uint8_t* p, std::size_t k) { restore(p, k); });
        cores_.release();
        if (values_.failed()) return Status::writeFailed;
        return values_.terminated() ? Status::ok : Status::damaged;
    }

private:
    struct Piece {
        std::unique_ptr<std::uint8_t[]> values;
        std::size_t capacity = 0;
        std::size_t count = 0;
        std::uint64_t lead = 0;  // 0 bits before its first 1; all of them when it has none
        bool hasOne = false;
        std::uint64_t trail = 0;  // 0 bits after its last 1
    };

    // A round of pieces at a time, one to a core, each small enough that its values are
    // still in the core's cache when they go out.
    void restore(const std::uint8_t* data, std::size_t n)
    {
        for (std::size_t at = 0; at < n;) {
            const std::size_t round = std::min(n - at, piece_ * cores_.parts());
            restoreRound(data + at, round);
            at += round;
        }
    }

    void restoreRound(const std::uint8_t* data, std::size_t n)
    {
        const std::size_t pieces = (n + piece_ - 1) / piece_;
        const std::size_t each = piece_;
        const RestoreRun decode = restoreRun();
        cores_.run(pieces, [&](unsigned k) {
            Piece& piece = pieces_[k];
            const std::size_t from = std::min(n, k * each), to = std::min(n, from + each);
            const std::uint8_t* p = data + from;
            const std::size_t size = to - from;
            const std::size_t first = static_cast<std::size_t>(std::find_if(p, p + size, [](std::uint8_t b) { return b != 0; }) - p);
            piece.hasOne = first < size;
            piece.lead = 8 * static_cast<std::uint64_t>(first) + (piece.hasOne ? static_cast<unsigned>(std::countr_zero(p[first])) : 0);
            piece.count = 0;
            piece.trail = 0;
            if (!piece.hasOne) return;
            if (piece.capacity < 8 * size + 16) {
                piece.capacity = 8 * size + 16;
                piece.values = std::make_unique_for_overwrite<std::uint8_t[]>(piece.capacity);
            }
            // As if a code began at the piece: its first run is set right when joined.
            piece.count = decode(p, size, piece.values.get(), piece.trail);
        });
        static const std::vector<std::uint8_t> twos(outputChunk, 2);
        static constexpr std::uint8_t digits[2] = {0, 1};
        spans_.clear();
        for (std::size_t k = 0; k < pieces; ++k) {
            const Piece& piece = pieces_[k];
            if (!piece.hasOne) {
                zeros_ += piece.lead;
                continue;
            }
            // The first run, with the 0s carried in: its pairs are 2s, an odd one makes a 0.
            const std::uint64_t zeros = zeros_ + piece.lead;
            for (std::uint64_t n = zeros / 2; n > 0;) {
                const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(n, twos.size()));
                spans_.push_back({twos.data(), m, static_cast<unsigned>(k)});
                n -= m;
            }
            spans_.push_back({&digits[zeros % 2 == 0 ? 1 : 0], 1, static_cast<unsigned>(k)});
            const std::size_t skip = static_cast<std::size_t>(piece.lead / 2 + 1);  // what the piece made of it alone
            spans_.push_back({piece.values.get() + skip, piece.count - skip, static_cast<unsigned>(k)});
            zeros_ = piece.trail;
        }
        values_.putAll(spans_, cores_);
    }

    HeldBack values_;
    Cores cores_;
    std::size_t piece_ = restorePiece;
    Batcher batch_{restoreBatch};
    std::vector<Piece> pieces_;
    std::vector<Span> spans_;  // a round's values in order, on their way out
    std::uint64_t zeros_ = 0;  // since the last 1, carried into the next piece
};

}  // namespace

std::unique_ptr<Codec> newGzip2Packer(Output& out) { return std::make_unique<Gzip2Packer>(out); }
std::unique_ptr<Codec> newGzip2Restorer(Output& out) { return std::make_unique<Gzip2Restorer>(out); }

}  // namespace Module1
