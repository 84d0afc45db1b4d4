#pragma once
// An output that fails once and for all: the rest of a stream's writes are dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/output.h"

namespace Module1 {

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

}  // namespace Module1
