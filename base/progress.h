#pragma once
// How far a long piece of work has come, for a progress bar or line. The work adds to it
// from any of its threads; whoever shows it reads the fraction from another.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace Module1 {

// Thrown where the work looks whether it should stop, and caught where it was started.
struct Stopped {};

class Progress {
public:
    // Work measured in units (bytes read, digits made): its total, then each unit done.
    void setTotal(std::int64_t units) { total_.store(units, std::memory_order_relaxed); }
    // For work whose later stages know their own size.
    void addTotal(std::int64_t units) { total_.fetch_add(units, std::memory_order_relaxed); }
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

    // Asks the work to stop at its next step; check() is where it looks, between steps
    // short enough that it stops soon.
    void stop() { stop_.store(true, std::memory_order_relaxed); }
    void check() const
    {
        if (look_) look_();
        if (stop_.load(std::memory_order_relaxed)) throw Stopped{};
    }
    // What check() does first, on the work's thread: where the work has no thread of its
    // own (WebAssembly), the one who follows it can look only from inside it. Set before
    // the work starts.
    void lookFromInside(std::function<void()> look) { look_ = std::move(look); }

private:
    std::function<void()> look_;
    static constexpr std::int64_t scale = 1000000;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
};

}  // namespace Module1
