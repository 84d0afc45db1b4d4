#pragma once
// zorbaton SUBCOMMAND [OPTIONS] FILE...: the operations of the window from the shell,
// through the same table and the same steps, with no display.
#include <optional>

// The exit status of a command line, or none when the arguments are the window's (no
// arguments, or a file to show in it).
std::optional<int> runCommandLine(int argc, char* argv[]);
