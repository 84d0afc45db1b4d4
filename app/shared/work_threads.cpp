/*
 * Keeps one process-wide thread setting, resolved into an actual count anew at each request.
 */
#include "shared/work_threads.h"

#include <atomic>

#include "base/worker.h"

namespace Module1 {
namespace {

std::atomic<unsigned> threads{0};

}  // namespace

// Relaxed: the value is read whole, but orders no other memory.
unsigned workThreads() { return threads.load(std::memory_order_relaxed); }
void setWorkThreads(unsigned n) { threads.store(n, std::memory_order_relaxed); }

unsigned workThreadCount() { return threadsFor(workThreads()); }

}  // namespace Module1
