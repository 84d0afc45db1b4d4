#pragma once
// Where the bytes a step makes go, a piece at a time: memory, or whatever the caller of
// the library hands over. A write that fails stops the step.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace Module1 {

class Cores;

// Bytes that go out as one piece among others; part is the piece of the work that made
// them, whose core has them in its cache.
struct Span {
    const std::uint8_t* data;
    std::size_t size;
    unsigned part = 0;
};

class Output {
public:
    virtual ~Output() = default;
    // false when the bytes could not be taken; nothing more is written then.
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
    // The spans in order, as write takes them one by one, their parts rising; an output
    // into memory copies each part's spans on the core that made them.
    virtual bool writeAll(const std::vector<Span>& spans, Cores&)
    {
        for (const Span& s : spans)
            if (s.size > 0 && !write(s.data, s.size)) return false;
        return true;
    }
};

// What the steps gather before they write, and what they take at a time: large enough
// that the calls to the output cost next to nothing.
inline constexpr std::size_t outputChunk = std::size_t{1} << 18;

}  // namespace Module1
