#pragma once
// The window's controls: where each stands, in twips of the client area, and what it
// says at start. scripts/screenshot reads the rows of this table too.

enum class ControlKind { Button, TextBox, Picture };

struct Control {
    const char* name;
    ControlKind kind;
    const char* text;  // caption or initial text
    int left, top, width, height;  // twips, in the client area
};

// In tab order.
inline constexpr Control controls[] = {
    {"Command1", ControlKind::Button, "ungzip2", 1800, 120, 975, 375},
    {"Command2", ControlKind::Button, "gzip2", 960, 120, 855, 375},
    {"Text1", ControlKind::TextBox, "mal46", 120, 120, 855, 375},
    {"Text2", ControlKind::TextBox, "ex302", 120, 480, 855, 375},
    {"Command3", ControlKind::Button, "gzip3", 960, 480, 855, 375},
    {"Command4", ControlKind::Button, "ungzip3", 1800, 480, 975, 375},
    {"Picture1", ControlKind::Picture, "", 2880, 120, 3855, 2655},
    {"Text3", ControlKind::TextBox, "график значений блока 256", 120, 2520, 2535, 285},
    {"Command5", ControlKind::Button, "факториал", 1200, 2040, 1455, 375},
    {"Text4", ControlKind::TextBox, "10", 120, 2040, 855, 405},
    {"Command6", ControlKind::Button, "Комбинаторика", 1320, 960, 1455, 375},
    {"Text5", ControlKind::TextBox, "kombi210", 120, 960, 1095, 405},
    {"Command7", ControlKind::Button, "Восстановить", 1320, 1320, 1455, 375},
};
