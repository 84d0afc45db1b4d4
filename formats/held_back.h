#pragma once
// A .gz2 restore's values on their way out, the last one held back.
#include <cstdint>
#include <vector>

#include "base/cores.h"
#include "core/output.h"
#include "formats/steady_output.h"

namespace Module1 {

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

}  // namespace Module1
