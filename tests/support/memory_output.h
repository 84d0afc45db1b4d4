#pragma once
// An output of the inside into memory, for the tests of the inside.
#include <cstddef>
#include <cstdint>

#include "core/output.h"
#include "core/types.h"

namespace Module1 {

class MemoryOutput final : public Output {
public:
    Bytes bytes;
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

}  // namespace Module1
