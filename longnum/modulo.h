#pragma once
// The remainder of a long number, least significant byte first, that may be longer than
// memory: its bytes are handed over as they come.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/cores.h"
#include "core/types.h"

namespace Module1 {

// N mod (the product of the radices), as an SL: digits popped with those radices, in
// any order, are the same as from N itself. The memory is that of a chunk and of the
// product, whatever the length of N.
class RemainderOf {
public:
    // Whole chunks of N are reduced side by side on up to 'threads' threads, started
    // only when more than one chunk comes at once, and ended by digits().
    explicit RemainderOf(const std::vector<std::uint32_t>& radices, unsigned threads = 1);
    ~RemainderOf();
    RemainderOf(const RemainderOf&) = delete;
    RemainderOf& operator=(const RemainderOf&) = delete;

    // The next bytes of N, above those before.
    void add(const std::uint8_t* data, std::size_t size);
    // The remainder of all bytes added; zero is the empty array.
    SL digits();

private:
    class Sum;
    std::unique_ptr<Sum> sum_;
    Cores cores_;
    // The bytes go in whole chunks, whatever pieces they came in: one power serves them all.
    Bytes chunk_;
};

}  // namespace Module1
