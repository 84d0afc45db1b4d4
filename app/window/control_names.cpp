/*
 * Names a text box after the buttons whose table rows read it, joining captions in table order;
 * two controls have fixed names.
 */
#include "window/control_names.h"

#include "shared/operations.h"

std::string accessibleNameOf(const Control& c)
{
    if (c.id == ControlId::Text3) return "largest plotted value";
    if (c.id == ControlId::Picture1) return "plot of sorted values";
    if (c.kind != ControlKind::TextBox) return {};
    std::string captions;
    for (const Control& button : controls) {
        // Rows without an operation keep the default reads, Text1, so runs must be tested too.
        if (button.runs == nullptr || button.reads != c.id) continue;
        const Operation& op = *operationNamed(button.runs);
        if (!op.onFile()) return "n for the factorial";
        captions += (captions.empty() ? "" : " and ") + std::string(op.caption);
    }
    return captions.empty() ? std::string() : "file for " + captions;
}
