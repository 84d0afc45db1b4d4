#pragma once

namespace Module1 {

// The program's choices for GNU MP's memory, for its own process (the library leaves
// the functions as the program sets them): malloc's blocks, in a few arenas, with a block
// that cannot be had thrown as std::bad_alloc. Installed once; later calls do nothing.
void useGmpMemory();

// Gives back to the system what malloc keeps of the blocks freed: after a large piece of
// work, such as a factorial in the window, so that the next costs no more. Once the work
// has ended, also after it ran out of memory.
void giveBackMemory();

}  // namespace Module1
