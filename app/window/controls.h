#pragma once
// The window's controls: where each stands, in twips of the client area, and what it
// says at start. scripts/screenshot reads the rows of this table too.

enum class ControlId { Command1, Command2, Command3, Command4, Command5, Command6, Command7,
                       Text1, Text2, Text3, Text4, Text5, Picture1 };

// Each control's object name, by ControlId: how Qt's tools and style sheets find it.
inline constexpr const char* controlNames[] = {"Command1", "Command2", "Command3", "Command4", "Command5",
                                               "Command6", "Command7", "Text1",    "Text2",    "Text3",
                                               "Text4",    "Text5",    "Picture1"};

enum class ControlKind { Button, TextBox, Picture };

struct Control {
    ControlId id;
    ControlKind kind;
    const char* text;  // a box's initial text; a button's caption is its operation's (operations.cpp)
    int left, top, width, height;  // twips, in the client area
};

// In tab order.
inline constexpr Control controls[] = {
    {ControlId::Command1, ControlKind::Button, nullptr, 1800, 120, 975, 375},
    {ControlId::Command2, ControlKind::Button, nullptr, 960, 120, 855, 375},
    {ControlId::Text1, ControlKind::TextBox, "mal46", 120, 120, 855, 375},
    {ControlId::Text2, ControlKind::TextBox, "ex302", 120, 480, 855, 375},
    {ControlId::Command3, ControlKind::Button, nullptr, 960, 480, 855, 375},
    {ControlId::Command4, ControlKind::Button, nullptr, 1800, 480, 975, 375},
    {ControlId::Picture1, ControlKind::Picture, "", 2880, 120, 3855, 2655},
    {ControlId::Text3, ControlKind::TextBox, "график значений блока 256", 120, 2520, 2535, 285},
    {ControlId::Command5, ControlKind::Button, nullptr, 1200, 2040, 1455, 375},
    {ControlId::Text4, ControlKind::TextBox, "10", 120, 2040, 855, 405},
    {ControlId::Command6, ControlKind::Button, nullptr, 1320, 960, 1455, 375},
    {ControlId::Text5, ControlKind::TextBox, "kombi210", 120, 960, 1095, 405},
    {ControlId::Command7, ControlKind::Button, nullptr, 1320, 1320, 1455, 375},
};

inline constexpr int clientWidth = 6855;
inline constexpr int clientHeight = 2955;
