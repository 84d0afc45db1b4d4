#pragma once
// The window's switches that tests turn, and nothing else uses.
#include <chrono>

#ifdef ZORBATON_TEST_SWITCHES  // built with the tests alone
// How long work runs before its progress window shows; and a hook called on the window's
// thread once that time has passed and the window is shown or not, nullptr for none.
void setProgressDelay(std::chrono::milliseconds delay);
void onProgressDelayPassed(void (*hook)());
#endif
