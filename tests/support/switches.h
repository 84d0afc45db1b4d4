#pragma once
// The switches that tests turn, for the tests alone. Each is defined in the code it
// switches and declared here only, so that no shipped header offers it. A test sets one
// through a guard (Switched, PretendedCores), which sets it back however the test ends.
#include <chrono>
#include <cstddef>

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

// base/: machineParts counts n cores while it stands (pretendedCores in base/worker.h), so
// that budgets and part counts beyond this machine's are what they say on any machine.
class PretendedCores {
public:
    explicit PretendedCores(unsigned n) { pretendedCores = n; }
    ~PretendedCores() { pretendedCores = 0; }
    PretendedCores(const PretendedCores&) = delete;
    PretendedCores& operator=(const PretendedCores&) = delete;
};

// The inside (formats/): ".gz2" packs by one road of formats/ternary_kernels.h, or again
// by the best the processor allows, so that the roads can be held against each other;
// and whether the best is the portable one here.
enum class TernaryRoad;
void useTernaryRoad(TernaryRoad road);
bool bestTernaryRoadIsPortable();
// The inside (formats/): the ".gz2" codecs set up after this take 'bytes' to a piece, so
// that the pieces' edges come often; 0 is their own choice again.
void usePieces(std::size_t bytes);
// The library (lib/): every codec call throws a logic error while broken, as a fault of the
// library's own would.
void breakInside(bool broken);
// The front ends (shared/): outputs are written under a hidden name of their own, the
// road of file systems without unnamed files.
void useNamedTemporaries(bool named);
// The front ends (shared/): hook is called once an output's file is open, before anything
// is written into it; nullptr for none.
void onOutputOpened(void (*hook)());

}  // namespace Module1

// The window (window/): how long work runs before its progress window shows; and a hook
// called on the window's thread once that time has passed and the window is shown or not,
// nullptr for none.
void setProgressDelay(std::chrono::milliseconds delay);
void onProgressDelayPassed(void (*hook)());
