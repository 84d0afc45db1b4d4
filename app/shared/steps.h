#pragma once
// The middle steps of the six file operations, through the library: each reads its
// source, writes its sink, plots at its own moment and turns the library's status into
// the window's report.
#include "shared/frame.h"

namespace Module1 {

// Plots the bytes; a byte above 2 shows "0-2" after the plot and ends the program.
bool gzip2Step(Source& in, Sink& out, const Plot& plot);
// A stream with no terminator shows "архив поврежден"; what it restored is still written.
bool ungzip2Step(Source& in, Sink& out, const Plot& plot);
// Plots the words, then packs a block or refuses.
bool gzip3Step(Source& in, Sink& out, const Plot& plot);
// Restores from a file of any length; plots the restored words.
bool ungzip3Step(Source& in, Sink& out, const Plot& plot);
// Plots the bytes, then packs a permutation or refuses.
bool gzip4Step(Source& in, Sink& out, const Plot& plot);
// Restores from a rank of any length.
bool ungzip4Step(Source& in, Sink& out, const Plot& plot);

// When a step plots: packing its input, before its verdict (also a refusal's); ungzip3
// its output, only where it restored; the others never. The page takes it from here.
enum class Plots { before, after, never };
Plots plotsOf(Step step);

}  // namespace Module1
