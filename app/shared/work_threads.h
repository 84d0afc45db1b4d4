#pragma once
// How many threads the front ends' work may take: every core, as the window always does,
// unless the command line's -T says otherwise. The library's streams start on one thread;
// the front ends ask for this many.

namespace Module1 {

// 0 is every core the process may run on.
unsigned workThreads();
void setWorkThreads(unsigned threads);
// The count itself: every core for 0, and no more than the cores for any other.
unsigned workThreadCount();

}  // namespace Module1
