#pragma once
// What a screen reader names each control by, where its caption does not say it: the
// window's and the page's (web/page_controls.cpp writes them into the page's table).
#include <string>

#include "window/controls.h"

// A text box by the buttons that read it ("file for gzip2 and ungzip2", "n for the
// factorial"), the caption box and the picture by what they show; empty for a button,
// whose caption names it.
std::string accessibleNameOf(const Control& c);
