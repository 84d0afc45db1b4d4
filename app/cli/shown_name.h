#pragma once
// A file name as the command line shows it in its messages and lists.
#include <cstddef>
#include <string>

// The name as it is, unless it holds a control character (a line end, an escape, a C1
// control in UTF-8): then it is quoted as the shell's $'...', so that no name can fake
// a line of output or move the terminal's cursor.
std::string shownName(const std::string& name);

// How many characters a terminal shows for s: its bytes that begin a UTF-8 character.
std::size_t shownWidth(const std::string& s);
