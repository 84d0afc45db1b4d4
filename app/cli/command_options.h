#pragma once
// The words of a command line, read as gzip reads its own: short options bundle (-cv),
// options and files come in any order, "--" ends the options.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/operations.h"

struct CommandOptions {
    const Operation* op = nullptr;
    bool toStdout = false;  // -c
    bool force = false;     // -f: replace outputs, write to and read from a terminal
    bool quiet = false;     // -q
    bool verbose = false;   // -v
    bool test = false;      // -t: restore into nothing
    bool list = false;      // -l: sizes only
    bool help = false;      // SUBCOMMAND --help
    bool version = false;   // SUBCOMMAND --version
    unsigned threads = 0;   // -T N: the threads the work may take, 0 for every core
    std::optional<std::string> output;  // -o FILE
    std::vector<std::string> files;     // the number, for the factorial
};

// The options of the subcommand in argv[1], from argv[2] on; a usage error's text
// otherwise.
std::variant<CommandOptions, std::string> readOptions(const Operation& op, int argc, char* argv[]);

// Whether the arguments are the window's: none, Qt's own options (-platform offscreen,
// -style=fusion, ...), and at most one name of an existing file or a file: URI after them.
bool forTheWindow(int argc, char* argv[]);

// Whether the word is one of Qt's options that takes a value, given none with "=".
bool windowOptionNeedsValue(const std::string& word);

// A whole number with an optional sign, as the factorial takes it; none for anything else.
std::optional<long long> wholeNumber(const std::string& s);
