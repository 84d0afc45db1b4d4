/*
 * Writes a text through an OutputFile and reports a failure with its path and errno value.
 */
#include "shared/filetext.h"

#include "shared/output_file.h"
#include "shared/platform.h"

namespace Module1 {

bool writeAll(const std::string& path, const std::string& text, const OutputRules& rules)
{
    OutputFile out(path, rules);
    if (!out.write(text.data(), text.size()) || !out.commit()) {
        // error() keeps its value after the output was dropped.
        reportFailure(Message::writeFailed, {path, out.error()});
        return false;
    }
    return true;
}

}  // namespace Module1
