#pragma once
// How tests turn the switches of the code: each switch is declared in its layer's
// test_switches.h and defined beside what it switches, and nothing but tests calls it. A
// test sets one through a guard (Switched, PretendedCores), which sets it back however
// the test ends.

#include "base/worker.h"

namespace Module1 {

// Sets a switch for as long as it stands: set(on) now, set(usual) when it goes.
template <class T>
class Switched {
public:
    Switched(void (*set)(T), T on, T usual) : set_(set), usual_(usual) { set_(on); }
    ~Switched() { set_(usual_); }
    Switched(const Switched&) = delete;
    Switched& operator=(const Switched&) = delete;

private:
    void (*set_)(T);
    T usual_;
};

// base/: machineParts counts n cores while it stands (pretendedCores, base/test_switches.h),
// so that budgets and part counts beyond this machine's are what they say on any machine.
class PretendedCores {
public:
    explicit PretendedCores(unsigned n) { pretendedCores = n; }
    ~PretendedCores() { pretendedCores = 0; }
    PretendedCores(const PretendedCores&) = delete;
    PretendedCores& operator=(const PretendedCores&) = delete;
};

}  // namespace Module1
