#pragma once
// The window's controls, one row each: its name, what it is, where it stands (twips of
// the client area), what it says at start and, for a button, the operation it runs and
// the box that operation reads. Form1 builds itself from this table alone; the page's
// controls are written from it, and scripts/screenshot reads its rows.
#include <cstddef>
#include <string_view>

enum class ControlId { Command1, Command2, Command3, Command4, Command5, Command6, Command7,
                       Text1, Text2, Text3, Text4, Text5, Picture1 };

enum class ControlKind { Button, TextBox, Picture };

struct Control {
    ControlId id;
    const char* name;  // its object name: how Qt's tools, style sheets and tests find it
    ControlKind kind;
    const char* text;  // a box's first text; a button's caption is its operation's
    int left, top, width, height;  // twips, in the client area
    const char* runs = nullptr;     // a button: its operation's command-line name
    ControlId reads = ControlId::Text1;  // a button: the box its operation reads
};

// In tab order.
inline constexpr Control controls[] = {
    {ControlId::Command1, "Command1", ControlKind::Button, nullptr, 1800, 120, 975, 375, "ungzip2", ControlId::Text1},
    {ControlId::Command2, "Command2", ControlKind::Button, nullptr, 960, 120, 855, 375, "gzip2", ControlId::Text1},
    {ControlId::Text1, "Text1", ControlKind::TextBox, "mal46", 120, 120, 855, 375},
    {ControlId::Text2, "Text2", ControlKind::TextBox, "ex302", 120, 480, 855, 375},
    {ControlId::Command3, "Command3", ControlKind::Button, nullptr, 960, 480, 855, 375, "gzip3", ControlId::Text2},
    {ControlId::Command4, "Command4", ControlKind::Button, nullptr, 1800, 480, 975, 375, "ungzip3", ControlId::Text2},
    {ControlId::Picture1, "Picture1", ControlKind::Picture, "", 2880, 120, 3855, 2655},
    {ControlId::Text3, "Text3", ControlKind::TextBox, "график значений блока 256", 120, 2520, 2535, 285},
    {ControlId::Command5, "Command5", ControlKind::Button, nullptr, 1200, 2040, 1455, 375, "factorial", ControlId::Text4},
    {ControlId::Text4, "Text4", ControlKind::TextBox, "10", 120, 2040, 855, 405},
    {ControlId::Command6, "Command6", ControlKind::Button, nullptr, 1320, 960, 1455, 375, "gzip4", ControlId::Text5},
    {ControlId::Text5, "Text5", ControlKind::TextBox, "kombi210", 120, 960, 1095, 405},
    {ControlId::Command7, "Command7", ControlKind::Button, nullptr, 1320, 1320, 1455, 375, "ungzip4", ControlId::Text5},
};

inline constexpr std::size_t controlCount = std::size(controls);

// The row of a control.
constexpr const Control& controlOf(ControlId id)
{
    for (const Control& c : controls)
        if (c.id == id) return c;
    return controls[0];  // never: every id has its row (below)
}

// The row of the button that runs the operation of that command-line name, or none.
constexpr const Control* buttonRunning(std::string_view command)
{
    for (const Control& c : controls)
        if (c.runs != nullptr && command == c.runs) return &c;
    return nullptr;
}

namespace control_checks {

constexpr bool eachIdHasOneRow()
{
    for (std::size_t id = 0; id < controlCount; ++id) {
        int rows = 0;
        for (const Control& c : controls) rows += static_cast<std::size_t>(c.id) == id;
        if (rows != 1) return false;
    }
    return true;
}

// A button reads a text box, and only a button runs anything.
constexpr bool buttonsReadBoxes()
{
    for (const Control& c : controls)
        if ((c.kind == ControlKind::Button) != (c.runs != nullptr) ||
            (c.runs != nullptr && controlOf(c.reads).kind != ControlKind::TextBox))
            return false;
    return true;
}

static_assert(eachIdHasOneRow(), "every control has one row");
static_assert(buttonsReadBoxes(), "every button, and only a button, runs an operation on a box");

}  // namespace control_checks

inline constexpr int clientWidth = 6855;
inline constexpr int clientHeight = 2955;
