#pragma once
// What a pulled stream has made and not yet given: kept until zorbaton_pull has room for
// it. The stream makes more only once all of it is given, so it holds at most what one
// slice of input makes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/output.h"

namespace Module1 {

class HeldOutput final : public Output {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        bytes_.insert(bytes_.end(), data, data + size);
        return true;
    }
    // As much as fits into the room at dst; how much that was.
    std::size_t give(std::uint8_t* dst, std::size_t room)
    {
        const std::size_t n = std::min(room, held());
        if (n > 0) std::memcpy(dst, bytes_.data() + given_, n);
        given_ += n;
        if (given_ == bytes_.size()) {
            bytes_.clear();
            given_ = 0;
        }
        return n;
    }
    std::size_t held() const { return bytes_.size() - given_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t given_ = 0;
};

}  // namespace Module1
