#pragma once
// Whole files as file text, and file text as Bytes. File text is a string of bytes:
// the character of a byte is the byte itself.
#include <optional>
#include <string>

#include "core/types.h"

namespace Module1 {

bool fileExists(const std::string& path);

// The whole file. A missing file or a folder shows "нет файла"; one that cannot be read,
// and a name that is no file (a pipe, a device), "ошибка чтения файла"; both give no text.
std::optional<std::string> readAll(const std::string& path);

// The same for the command line, which can be interrupted: a pipe, a device or "-"
// (standard input) is read to its end like a file.
std::optional<std::string> readStream(const std::string& path);

// Replaces the file with exactly the text, atomically (see OutputFile). A failure,
// a protected file among them, shows "ошибка записи файла", leaves whatever stood under
// the name as it was, and gives false.
bool writeAll(const std::string& path, const std::string& text);

// Empty text leaves bytes exactly as they were.
void textToBytes(const std::string& text, Bytes& bytes);
std::string bytesToText(const Bytes& bytes);

}  // namespace Module1
