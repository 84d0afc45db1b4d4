#pragma once
// One operation of a format, fed its input in pieces of any size: the bytes it makes go to
// an Output as they come, and what it finds in the input comes back as a status. It shows
// nothing and ends nothing: the caller decides what a status means to a person.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/output.h"
#include "core/types.h"

namespace Module1 {

enum class Status {
    ok,
    notTernary,        // a byte above 2 to pack into .gz2
    damaged,           // a packed file that packing never wrote
    notABlock,         // .gz3 packs 511 or 512 bytes only
    blockMinimum,      // a block whose smallest word is above 11
    notAPermutation,   // .gz4 packs the 256 byte values, each once
    outOfRange,        // a factorial beyond the largest n
    writeFailed,       // the output took no more
    noMemory,
    misuse,            // a call the contract does not allow
    cancelled,         // the one who waits for the work asked it to stop
};

class Codec {
public:
    virtual ~Codec() = default;
    // Takes the next bytes. A refusal is known as soon as the input shows it, and stays:
    // later feeds give it again, and only go on counting the values for the plot.
    virtual Status feed(const std::uint8_t* data, std::size_t size) = 0;
    // Every whole byte of output that the input so far settles goes out; the bytes of the
    // whole output stay the same. Those whose output waits for the end give nothing.
    virtual Status flush() { return Status::ok; }
    // The input is complete: the rest of the output goes out. ok, or the refusal. Its
    // threads end here.
    virtual Status finish() = 0;
    // How many threads it may use (at least 1), before the first feed.
    virtual void setThreads(unsigned threads) { (void)threads; }
    // The bytes that it works on at once, set by setThreads: feeds of a multiple of it go
    // straight to the work, never gathered first; 0 where any size does.
    virtual std::size_t batch() const { return 0; }
    // The counts of the values so far, by value, where this operation plots; false where
    // it plots nothing.
    virtual bool counts(Counts& counts) const
    {
        (void)counts;
        return false;
    }
};

// The whole of bytes to the output: ok, or writeFailed.
inline Status writeBytes(Output& out, const Bytes& bytes)
{
    return out.write(bytes.data(), bytes.size()) ? Status::ok : Status::writeFailed;
}

enum class Format { gz2 = 2, gz3 = 3, gz4 = 4 };

// None for a format that does not exist.
std::unique_ptr<Codec> newPacker(Format format, Output& out);
std::unique_ptr<Codec> newRestorer(Format format, Output& out);

}  // namespace Module1
