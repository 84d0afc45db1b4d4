#pragma once
// The procedures of Module1 answer a call outside their contract (a base of 0, a value
// above 255, a negative count) with false. Where the caller's own data keeps every call
// inside it, that answer is a precondition that no input can break: it is asserted in
// the builds with assertions (the sanitizer builds of the tests), and the call is made in
// every build, the released one too.
#include <cassert>

namespace Module1 {

inline void holds([[maybe_unused]] bool precondition) { assert(precondition); }

}  // namespace Module1
