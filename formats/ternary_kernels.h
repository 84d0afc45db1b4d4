#pragma once
// The inner loops of ".gz2", one core each: packing bytes into codes, restoring codes into
// values. Packing, and counting what a stream restores to, go by one of the roads of
// ternary_road.h; restoring goes by tables of bytes on every processor.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Module1 {

// Bits least significant first, in whole 64-bit words and a tail of fewer than 64 bits.
struct BitRun {
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t capacity = 0;  // in words
    std::size_t full = 0;      // words complete
    std::uint64_t tail = 0;
    int used = 0;  // bits in tail

    // Room for the codes of n more bytes, at two bits each at the most, and the word that
    // put stores ahead.
    void reserveFor(std::size_t n);
    std::uint64_t bits() const { return 64 * static_cast<std::uint64_t>(full) + static_cast<std::uint64_t>(used); }
    void clear()
    {
        full = 0;
        tail = 0;
        used = 0;
    }
    // Up to 64 bits at once, with no branch: the word is stored whether or not it is
    // complete, and counted only when it is.
    void put(std::uint64_t code, int count)
    {
        assert(count >= 0 && count <= 64 && (count == 64 || code >> count == 0));  // the code's bits alone
        assert(full < capacity);  // room: reserveFor
        tail |= code << used;
        words[full] = tail;
        const bool spill = used + count >= 64;
        full += spill;
        // What did not fit: code >> (64 - used), written so that used = 0 gives 0.
        tail = spill ? (code >> 1) >> (63 - used) : tail;
        used = (used + count) & 63;
    }
};

// Appends the codes of data (1 -> 1, 0 -> 01, 2 -> 00) to out while the bytes are 0, 1
// and 2, counting the 1s and the 2s; gives how many bytes it took: n, or the place of
// the first byte above 2. out must have room (reserveFor).
using PackRun = std::size_t (*)(const std::uint8_t* data, std::size_t n, BitRun& out, std::uint64_t& ones,
                                std::uint64_t& twos);

// Restores the bytes of data into values, with 'zeros' 0 bits carried in from before
// (updated to those left at the end): each 1 bit ends a code, after a run of 0 bits whose
// pairs are values 2 and whose odd one is a value 0; a 1 bit right after a code is a 1.
// values holds room bytes, at least 8 n + 16. Gives how many values it wrote.
using RestoreRun = std::size_t (*)(const std::uint8_t* data, std::size_t n, std::uint8_t* values, std::size_t room,
                                   std::uint64_t& zeros);

// What a piece of a stream restores to, counted without restoring it: its values as if a
// code began at its first bit, and the 0 bits before its first 1 (all of them when it has
// none) and after its last, by which pieces are joined.
struct ValueCount {
    std::uint64_t values = 0;
    std::uint64_t lead = 0, trail = 0;
    bool hasOne = false;
};
using CountRun = ValueCount (*)(const std::uint8_t* data, std::size_t n);
// The count of a piece and the piece right after it, as one.
ValueCount joined(const ValueCount& a, const ValueCount& b);

// Whether any of the n bytes at data is above 2: what packing refuses.
bool anyAbove2(const std::uint8_t* data, std::size_t n);

// Restoring's one road: tables of bytes, which every processor runs as fast as any other
// way.
RestoreRun restoreRun();

}  // namespace Module1
