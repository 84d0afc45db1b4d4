#pragma once
// The operations of zorbaton, one row each, for every front end: the window's buttons run
// them (each button's row names its operation) and the command line dispatches through it.
#include <span>
#include <string>

#include "shared/frame.h"

struct Operation {
    const char* caption;  // the caption of the window's button that runs it
    const char* command;  // its name on the command line
    // The suffixes and the step of a file operation; the factorial has no step.
    Module1::FileOperation file;

    bool onFile() const { return file.step != nullptr; }
    // A file operation that reads a packed file, which it knows by its suffix.
    bool restores() const { return onFile() && *file.inSuffix != '\0'; }
};

// In the order of the buttons, Command1 to Command7.
std::span<const Operation> operations();

// The operation of that command-line name, or none.
const Operation* operationNamed(const char* command);

// Whether name ends in a suffix that is not empty, with something before it: "a.gz2" has
// ".gz2", ".gz2" alone does not.
bool hasSuffix(const std::string& name, const char* suffix);
