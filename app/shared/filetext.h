#pragma once
// Whole files written at once, for what is made in memory: the factorial's digits.
#include <string>

#include "shared/output_file.h"

namespace Module1 {

// Replaces the file with exactly the text, atomically (see OutputFile). A failure,
// a protected file among them, shows "ошибка записи файла", leaves whatever stood under
// the name as it was, and gives false.
bool writeAll(const std::string& path, const std::string& text, const OutputRules& rules = {});

}  // namespace Module1
