#pragma once
// How far a long piece of work has come, for a progress bar or line: the work moves it
// from its thread, whoever shows it reads the fraction from another.
#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Module1 {

class WorkProgress {
public:
    // Work measured in units (bytes read): its total, then each unit done.
    void setTotal(std::int64_t units) { total_.store(units, std::memory_order_relaxed); }
    void add(std::int64_t units) { done_.fetch_add(units, std::memory_order_relaxed); }
    // Work that knows only its fraction.
    void set(double fraction)
    {
        setTotal(scale);
        done_.store(static_cast<std::int64_t>(fraction * scale), std::memory_order_relaxed);
    }
    // The units done so far.
    std::int64_t done() const { return done_.load(std::memory_order_relaxed); }
    // 0 to 1; 0 while no total is known.
    double fraction() const
    {
        const std::int64_t total = total_.load(std::memory_order_relaxed);
        if (total <= 0) return 0;
        return std::clamp(static_cast<double>(done_.load(std::memory_order_relaxed)) / static_cast<double>(total), 0.0, 1.0);
    }

private:
    static constexpr std::int64_t scale = 1000000;
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
};

}  // namespace Module1
