#pragma once
// The caller's write callback as an Output: non-zero from it stops the work.
#include "core/output.h"
#include "zorbaton.h"

namespace Module1 {

class CallbackOutput final : public Output {
public:
    CallbackOutput(zorbaton_write_fn writer, void* user) : write_(writer), user_(user) {}
    bool write(const std::uint8_t* data, std::size_t size) override { return write_(user_, data, size) == 0; }

private:
    zorbaton_write_fn write_;
    void* user_;
};

}  // namespace Module1
