#pragma once
// The window is a program of its own, zorbaton-window, so that the command line loads no
// Qt: zorbaton becomes it (exec, in the same process) when the window is asked for.

// Replaces this program with the window, given the same arguments: its process id, its
// signals and its exit status are then the window's. Returns only where no window could
// be started, with the exit status to end with, having said why in one line.
int startWindow(int argc, char* argv[]);
