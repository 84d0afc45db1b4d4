/*
 * Nothing appears under path until commit succeeds; a failure is reported here, so callers need
 * only the bool.
 */
#include "app/filetext.h"

#include "app/output_file.h"
#include "app/platform.h"

namespace Module1 {

bool writeAll(const std::string& path, const std::string& text)
{
    OutputFile out(path);
    if (!out.write(text.data(), text.size()) || !out.commit()) {
        report("ошибка записи файла");
        return false;
    }
    return true;
}

}  // namespace Module1
