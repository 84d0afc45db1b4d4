#pragma once
// The front ends' switches that tests turn, and nothing else uses.

#ifdef ZORBATON_TEST_SWITCHES  // built with the tests alone
namespace Module1 {

// Outputs are written under a hidden name of their own, the road of file systems without
// unnamed files.
void useNamedTemporaries(bool named);
// hook is called once an output's file is open, before anything is written into it;
// nullptr for none.
void onOutputOpened(void (*hook)());

}  // namespace Module1
#endif
