// Work that a cancel left to end on its own runs the library's code: before that code and
// the library's static objects go, as the library is unloaded (dlclose) or the program
// ends, the work has ended. A destructor function runs before the static objects' own on
// dlclose.
#include "base/left_work.h"

namespace {

[[gnu::destructor]] void waitForLeftWork() { Module1::LeftWork::endAll(); }

}  // namespace
