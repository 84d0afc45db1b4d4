/*
 * Runs a step wholly in memory: MemorySource deals out the input in chosen chunks, MemorySink
 * gathers the output, and runOnBytes joins them.
 */
#include "support/memory_steps.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace Module1 {

std::int64_t MemorySource::readSome(std::uint8_t* buffer, std::size_t max)
{
    // Ten bytes in chunks of 4 come as 4, 4, 2 and then 0, which marks the end.
    const std::size_t n = std::min({max, chunk_, bytes_.size() - at_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);  // an empty array may have no data at all
    at_ += n;
    return static_cast<std::int64_t>(n);
}

std::optional<Bytes> runOnBytes(Step step, const Bytes& input, const Plot& plot, std::size_t chunk)
{
    MemorySource in(input, chunk);
    MemorySink out;
    // A source failure counts as a refusal too, and what was written so far is dropped.
    if (!step(in, out, plot) || in.failed()) return std::nullopt;
    return std::move(out.bytes);
}

std::uint64_t forEachChunk(Source& in, const std::function<void(const std::uint8_t*, std::size_t)>& use)
{
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize);
    std::uint64_t total = 0;
    for (std::size_t n; (n = in.read(chunk.get(), chunkSize)) > 0; total += n) use(chunk.get(), n);
    return total;
}

Counts countValues(const Vals& vals, std::size_t range)
{
    Counts counts(range);
    // Nothing checks the range here, so each value must lie below it.
    for (std::int32_t v : vals) ++counts[static_cast<std::size_t>(v)];
    return counts;
}

}  // namespace Module1
