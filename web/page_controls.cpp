// Writes the window's controls and captions as a JavaScript module for the page: the same
// table the window is built from, so that the two cannot drift apart.
#include <cstdio>
#include <string>

#include "shared/operations.h"
#include "window/controls.h"

namespace {

std::string quoted(const char* text)
{
    std::string q = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') q += '\\';
        q += *p;
    }
    return q + "\"";
}

const char* boxName(Box box)
{
    switch (box) {
    case Box::Text1: return "Text1";
    case Box::Text2: return "Text2";
    case Box::Text4: return "Text4";
    case Box::Text5: return "Text5";
    }
    return "";
}

}  // namespace

int main()
{
    std::printf("// The window's controls and operations, generated from its own tables by scripts/web.\n");
    std::printf("export const clientWidth = %d, clientHeight = %d;\n", clientWidth, clientHeight);
    std::printf("export const controls = [\n");
    for (const Control& c : controls) {
        const char* name = controlNames[static_cast<int>(c.id)];
        const char* kind = c.kind == ControlKind::Button ? "button" : c.kind == ControlKind::TextBox ? "text" : "picture";
        std::string text = c.text != nullptr ? quoted(c.text) : "null";
        for (const Operation& op : operations())
            if (std::string(op.button) == name) text = quoted(op.caption);
        std::printf("  {id: \"%s\", kind: \"%s\", text: %s, left: %d, top: %d, width: %d, height: %d},\n", name, kind,
                    text.c_str(), c.left, c.top, c.width, c.height);
    }
    std::printf("];\nexport const operations = [\n");
    for (const Operation& op : operations())
        std::printf("  {button: \"%s\", box: \"%s\", command: \"%s\", inSuffix: \"%s\", outSuffix: \"%s\"},\n", op.button,
                    boxName(op.box), op.command, op.file.inSuffix, op.file.outSuffix);
    std::printf("];\n");
    return 0;
}
