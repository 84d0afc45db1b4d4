#include "formats/ternary.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "base/cores.h"
#include "formats/batcher.h"
#include "formats/bit_output.h"
#include "formats/held_back.h"
#include "formats/ternary_kernels.h"
#include "formats/ternary_road.h"

namespace Module1 {
namespace {

// How much input one pass over every core takes at the most, so that the memory stays
// the same at any size and thread count, and the least a core is given, below which a
// thread costs more than it saves.
constexpr std::size_t packBatch = std::size_t{4} << 20;
// A restoring batch is about as large as a round on many cores, which is where its cores
// meet anyway: one that restores 8 values a byte still goes out within a few milliseconds.
constexpr std::size_t restoreBatch = std::size_t{1} << 20;
constexpr std::size_t restorePiece = std::size_t{64} << 10;  // its values take up to 8 times that
constexpr std::size_t smallestPiece = std::size_t{256} << 10;
// A restoring round takes half a MiB at least, so that few cores do not wait on each other
// too often; on many, each piece is small enough for its core's cache.
constexpr std::size_t leastRestoringRound = std::size_t{512} << 10;

// The room that size bytes of a stream decode into: each bit may end a code, and the
// decoder stores up to 16 values at once, past the last one it keeps.
constexpr std::size_t valuesRoom(std::size_t size) { return 8 * size + 16; }

// The pieces of a batch: as many as there are parts, none smaller than the least.
std::size_t piecesOf(std::size_t n, unsigned parts, std::size_t least)
{
    return std::clamp<std::size_t>(n / std::max<std::size_t>(least, 1), 1, parts);
}

// Packs as the bytes come, on every core it is given, counting the values for the plot;
// a byte above 2 stops the packing there, and only the counting goes on. The bits are
// the same for any feed and any number of threads: each piece is coded on its own, and
// joining the pieces is a shift.
class Gzip2Packer final : public Codec {
public:
    Gzip2Packer(Output& out, const Gzip2Tuning& tuning)
        : bits_(out), code_(tuning.road != nullptr ? tuning.road->pack : ternaryBestRoad().pack), piece_(tuning.piece)
    {
        setThreads(1);
    }

    void setThreads(unsigned threads) override
    {
        const std::size_t piece = piece_;
        cores_.set(threads);
        least_ = piece != 0 ? piece : smallestPiece;
        batch_.resize(piece != 0 ? piece * cores_.parts() : packBatch);
        runs_.resize(cores_.parts());
    }

    std::size_t batch() const override { return batch_.size(); }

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
        cores_.run(pieces, [&](unsigned k) {
            Piece& piece = runs_[k];
            const std::size_t from = std::min(n, k * each), to = std::min(n, from + each);
            piece.run.clear();
            piece.run.reserveFor(to - from);
            piece.ones = piece.twos = 0;
            piece.taken = code_(data + from, to - from, piece.run, piece.ones, piece.twos);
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
    const PackRun code_;
    const std::size_t piece_;  // the tuning's; 0: the codec's own
    Cores cores_;
    std::size_t least_ = smallestPiece;
    Batcher batch_{packBatch};
    std::vector<Piece> runs_;
    Counts counts_ = Counts(256);
    std::uint64_t ones_ = 0, twos_ = 0, plain_ = 0;  // of the bytes packed
    Status status_ = Status::ok;
};

// A code is k bits 0 and a bit 1: k = 0 is the value 1, k = 1 the value 0, and every
// pair of 0s before that is a value 2; 0s with no 1 after them give nothing. A piece of
// the stream restores on its own from its first 1 bit on: only the 0s before that wait
// for the pieces before it. So pieces restore side by side, and are joined in order.
class Gzip2Restorer final : public Codec {
public:
    Gzip2Restorer(Output& out, const Gzip2Tuning& tuning) : values_(out), tuned_(tuning.piece) { setThreads(1); }

    void setThreads(unsigned threads) override
    {
        const std::size_t piece = tuned_;
        cores_.set(threads);
        piece_ = piece != 0 ? piece : std::max(restorePiece, leastRestoringRound / cores_.parts());
        // Whole rounds, so that none is left with fewer pieces than cores.
        const std::size_t round = piece_ * cores_.parts();
        batch_.resize(piece != 0 ? round : std::max<std::size_t>(restoreBatch / round, 1) * round);
        pieces_.resize(cores_.parts());
    }

    std::size_t batch() const override { return batch_.size(); }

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
            const std::size_t size = to - from;
            if (piece.capacity < valuesRoom(size)) {
                piece.capacity = valuesRoom(size);
                piece.values.reset(new std::uint8_t[piece.capacity]);  // left unset: the decoder writes it
            }
            // As if a code began at the piece: its first run is set right when joined.
            // The input is read this once, and what the piece starts with is learnt from
            // the values it gave, never from the input again: the caller's bytes may
            // change under us, and a second look could tell another story than the first.
            piece.trail = 0;
            piece.count = decode(data + from, size, piece.values.get(), piece.capacity, piece.trail);
            piece.hasOne = piece.count > 0;
            if (!piece.hasOne) {
                piece.lead = piece.trail;  // 0 bits only
                piece.trail = 0;
                return;
            }
            // The first run: its pairs of 0s as 2s, then a 0 for an odd one, or a 1.
            const std::uint8_t* v = piece.values.get();
            const std::size_t twos = static_cast<std::size_t>(std::find_if(v, v + piece.count, [](std::uint8_t x) { return x != 2; }) - v);
            assert(twos < piece.count);  // every run ends in a 0 or a 1
            piece.lead = 2 * static_cast<std::uint64_t>(twos) + (v[twos] == 0 ? 1 : 0);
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
            for (std::uint64_t left = zeros / 2; left > 0;) {
                const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(left, twos.size()));
                spans_.push_back({twos.data(), m, static_cast<unsigned>(k)});
                left -= m;
            }
            spans_.push_back({&digits[zeros % 2 == 0 ? 1 : 0], 1, static_cast<unsigned>(k)});
            const std::size_t skip = static_cast<std::size_t>(piece.lead / 2 + 1);  // what the piece made of it alone
            spans_.push_back({piece.values.get() + skip, piece.count - skip, static_cast<unsigned>(k)});
            zeros_ = piece.trail;
        }
        values_.putAll(spans_, cores_);
    }

    HeldBack values_;
    const std::size_t tuned_;  // the tuning's piece; 0: the codec's own
    Cores cores_;
    std::size_t piece_ = restorePiece;
    Batcher batch_{restoreBatch};
    std::vector<Piece> pieces_;
    std::vector<Span> spans_;  // a round's values in order, on their way out
    std::uint64_t zeros_ = 0;  // since the last 1, carried into the next piece
};

}  // namespace

std::unique_ptr<Codec> newGzip2Packer(Output& out, const Gzip2Tuning& tuning)
{
    return std::make_unique<Gzip2Packer>(out, tuning);
}

std::unique_ptr<Codec> newGzip2Restorer(Output& out, const Gzip2Tuning& tuning)
{
    return std::make_unique<Gzip2Restorer>(out, tuning);
}

// Pieces counted side by side and joined as the restorer joins them; the last value is
// the terminator's place.
std::uint64_t gzip2RestoredSize(const std::uint8_t* data, std::size_t n, unsigned threads, const Gzip2Tuning& tuning)
{
    const std::size_t piece = tuning.piece;
    const CountRun count = tuning.road != nullptr ? tuning.road->count : ternaryBestRoad().count;
    Cores cores;
    cores.set(threads);
    const std::size_t pieces = piecesOf(n, cores.parts(), piece != 0 ? piece : smallestPiece);
    const std::size_t each = (n + pieces - 1) / pieces;
    std::vector<ValueCount> counts(pieces);
    cores.run(pieces, [&](unsigned k) {
        const std::size_t from = std::min(n, k * each), to = std::min(n, from + each);
        counts[k] = count(data + from, to - from);
    });
    ValueCount whole;
    for (const ValueCount& c : counts) whole = joined(whole, c);
    const std::uint64_t values = whole.values;
    return values > 0 ? values - 1 : 0;
}

}  // namespace Module1
