#pragma once
// The switch of base/ that tests turn, and nothing else uses.
#include <atomic>

#ifdef ZORBATON_TEST_SWITCHES  // built with the tests alone
namespace Module1 {

// The cores machineParts counts (base/worker.h), so that budgets and part counts beyond
// this machine's run on any machine; 0 counts the real ones.
inline std::atomic<unsigned> pretendedCores{0};

}  // namespace Module1
#endif
