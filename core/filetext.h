#pragma once
// Whole files as file text, and file text as Bytes. File text is a string of bytes:
// the character of a byte is the byte itself.
#include <optional>
#include <string>

#include "core/types.h"

namespace Module1 {

bool fileExists(const std::string& path);

// The whole file. A missing file shows "нет файла", one that cannot be read
// "ошибка чтения файла"; both give no text.
std::optional<std::string> readAll(const std::string& path);

// Replaces the file with exactly the text, atomically: the text goes to a new file in
// the same folder, which then takes the name. A failure shows "ошибка записи файла",
// leaves whatever stood under the name as it was, and gives false.
bool writeAll(const std::string& path, const std::string& text);

// Empty text leaves bytes exactly as they were.
void textToBytes(const std::string& text, Bytes& bytes);
std::string bytesToText(const Bytes& bytes);

}  // namespace Module1
