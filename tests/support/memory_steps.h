#pragma once
// The front ends' steps on bytes in memory, for the tests and benchmarks of the steps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "shared/frame.h"
#include "shared/stream.h"
#include "base/values.h"

namespace Module1 {

// Bytes in memory, given out in chunks of at most 'chunk' bytes, so that a test chooses
// where the chunks' edges fall.
class MemorySource final : public Source {
public:
    explicit MemorySource(const Bytes& bytes, std::size_t chunk = SIZE_MAX) : bytes_(bytes), chunk_(chunk) {}

protected:
    std::int64_t readSome(std::uint8_t* buffer, std::size_t max) override;

private:
    const Bytes& bytes_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

class MemorySink final : public Sink {
public:
    Bytes bytes;

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

// A step on bytes in memory, given out in chunks of at most 'chunk' bytes: the output, or
// none when the step refused.
std::optional<Bytes> runOnBytes(Step step, const Bytes& input, const Plot& plot, std::size_t chunk = SIZE_MAX);

// Reads the source to its end, a chunk at a time, as a step does; returns the bytes read.
std::uint64_t forEachChunk(Source& in, const std::function<void(const std::uint8_t* data, std::size_t size)>& use);

// The counts of vals' values, which lie in 0..range - 1.
Counts countValues(const Vals& vals, std::size_t range);

}  // namespace Module1
