#pragma once
// A stream's input gathered into batches, so that small feeds cost little.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Module1 {

// Input gathered from small feeds into a batch; feeds of a whole batch go as they are.
class Batcher {
public:
    explicit Batcher(std::size_t size) : size_(size) {}
    std::size_t size() const { return size_; }
    void resize(std::size_t size) { size_ = size; }

    // Hands the bytes to run in batches of the batch's size at the most, in order.
    template <class Run>
    void take(const std::uint8_t* data, std::size_t n, const Run& run)
    {
        while (n > 0) {
            if (pending_.empty() && n >= size_) {
                run(data, size_);
                data += size_;
                n -= size_;
                continue;
            }
            const std::size_t k = std::min(n, size_ - pending_.size());
            pending_.insert(pending_.end(), data, data + k);
            data += k;
            n -= k;
            if (pending_.size() == size_) flush(run);
        }
    }
    template <class Run>
    void flush(const Run& run)
    {
        if (!pending_.empty()) run(pending_.data(), pending_.size());
        pending_.clear();
    }
    const std::vector<std::uint8_t>& pending() const { return pending_; }

private:
    std::size_t size_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace Module1
