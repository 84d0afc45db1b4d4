/*
 * A name is scanned for control characters and returned unchanged if it has none; otherwise a
 * second pass builds the quoted form, where an escape becomes \x1B.
 */
#include "cli/shown_name.h"

#include <cstdio>

namespace {

bool isControl(const std::string& s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080..U+009F, CSI among them, are two bytes in UTF-8.
    return c == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80;
}

}  // namespace

std::string shownName(const std::string& name)
{
    bool plain = true;
    for (std::size_t i = 0; i < name.size() && plain; ++i) plain = !isControl(name, i);
    if (plain) return name;
    std::string quoted = "$'";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Left bare, a quote would end the quoting and a backslash would start an escape.
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (isControl(name, i)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            quoted += hex;
            if (static_cast<unsigned char>(c) == 0xC2) {  // both bytes of a C1 control
                // isControl has found this second byte, so ++i stays in range and the loop skips
                // it: C2 9B gives \xC2\x9B.
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(name[++i]));
                quoted += hex;
            }
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::size_t shownWidth(const std::string& s)
{
    std::size_t n = 0;
    // Continuation bytes (10xxxxxx) add nothing: é, bytes C3 A9, counts 1.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
