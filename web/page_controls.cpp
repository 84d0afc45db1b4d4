// Writes the window's controls and captions, and the front ends' messages, as a JavaScript
// module for the page: the same tables the window is built from, so that the two cannot
// drift apart.
#include <cstdio>
#include <string>

#include "shared/messages.h"
#include "shared/operations.h"
#include "shared/steps.h"
#include "window/control_names.h"
#include "window/controls.h"
#include "window/factorial_operation.h"

namespace {

// Gives the text as a JavaScript string literal: a"b comes out as "a\"b". Only the quote and the
// backslash are escaped; other bytes are copied as they stand, so a text must hold no line break,
// and it must not be null.
std::string quoted(const char* text)
{
    std::string q = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') q += '\\';
        q += *p;
    }
    return q + "\"";
}

}  // namespace

int main()
{
    std::printf("// The window's controls and operations, generated from its own tables by scripts/web.\n");
    std::printf("export const clientWidth = %d, clientHeight = %d;\n", clientWidth, clientHeight);
    std::printf("export const controls = [\n");
    for (const Control& c : controls) {
        // A kind that is neither button nor text box counts as a picture.
        const char* kind = c.kind == ControlKind::Button ? "button" : c.kind == ControlKind::TextBox ? "text" : "picture";
        // The caption of the operation a control runs wins over the control's own text. The bare
        // null is JavaScript's null, not a string. A command in runs must name an operation, as
        // the result is dereferenced unchecked.
        const std::string text = c.runs != nullptr ? quoted(operationNamed(c.runs)->caption)
                                 : c.text != nullptr ? quoted(c.text)
                                                     : "null";
        const std::string name = accessibleNameOf(c);
        std::printf("  {id: \"%s\", kind: \"%s\", text: %s, name: %s, left: %d, top: %d, width: %d, height: %d},\n", c.name,
                    kind, text.c_str(), name.empty() ? "null" : quoted(name.c_str()).c_str(), c.left, c.top, c.width, c.height);
    }
    std::printf("];\nexport const operations = [\n");
    for (const Operation& op : operations()) {
        // Every operation needs a button that runs it, since the row is built from that button and
        // the box it reads.
        const Control& button = *buttonRunning(op.command);
        // The step is looked up only for operations on a file; the others never plot.
        const Module1::Plots plots = op.onFile() ? Module1::plotsOf(op.file.step) : Module1::Plots::never;
        const char* plotted = plots == Module1::Plots::before ? "before" : plots == Module1::Plots::after ? "after" : "never";
        std::printf("  {button: \"%s\", box: \"%s\", command: \"%s\", onFile: %s, inSuffix: \"%s\", outSuffix: \"%s\", "
                    "plots: \"%s\"},\n",
                    button.name, controlOf(button.reads).name, op.command, op.onFile() ? "true" : "false", op.file.inSuffix,
                    op.file.outSuffix, plotted);
    }
    std::printf("];\nexport const messages = {\n");
    // The name is written unquoted as the property's key, so it has to be a valid JavaScript
    // identifier.
    for (const Module1::MessageText& m : Module1::messageTexts) std::printf("  %s: %s,\n", m.name, quoted(m.text).c_str());
    std::printf("};\nexport const factorial = {warnsFrom: %d, mostShown: %zu, file: %s};\n", factorialWarnsFrom,
                factorialMostShown, quoted(factorialFile).c_str());
    return 0;
}
