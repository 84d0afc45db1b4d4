#pragma once
// Which button runs which file operation on the base name of which text box.
#include <span>

#include "core/frame.h"

struct ButtonOperation {
    const char* button;   // the control that runs it
    const char* textBox;  // the control whose text is the base name
    Module1::FileOperation operation;
};

std::span<const ButtonOperation> fileOperations();
