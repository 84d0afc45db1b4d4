#pragma once

namespace Module1 {

// Lets GNU MP take its blocks straight from the kernel and give them back the moment
// they are freed. malloc keeps freed blocks in the arena of the thread that freed them,
// where the other threads of a split factorial cannot reuse them: the peak memory then
// grows with the number of threads. Installed once; later calls do nothing.
void useGmpPageMemory();

}  // namespace Module1
