#pragma once
// Which text box a file handed over from outside belongs in, and with what text.
#include <optional>
#include <string>

#include "window/controls.h"

struct FileBox {
    ControlId box;
    std::string text;
};

// A packed file (.gz2, .gz3, .gz4) gives its base to its format's box. Any other file goes,
// whole name as given, into the box whose format its bytes fit: only 0, 1 and 2 -> Text1;
// 511 or 512 bytes -> Text2; the 256 byte values each once -> Text5; anything else -> Text1.
// Only a regular file of 256, 511 or 512 bytes is read; a name that is no regular file (a
// pipe, a device, a folder, nothing) goes to Text1 unopened.
FileBox fileBox(const std::string& path);
